/*
 * Wraps one job manager for a host program: the constructor creates the built-in services, the
 * destructor shuts the manager down, and loading, saving, starting and running are passed straight
 * to it. The log methods fetch the activity log anew on each call and cope with there being none.
 */
#include "app/engine_host.h"

#include <cerrno>

#include "app/job_runs.h"
#include "engine/services/activity_log.h"
#include "platform/text_field.h"

namespace kestrum {

EngineHost::EngineHost() { manager_.CreateBuiltInServices(); }

EngineHost::~EngineHost() { manager_.Shutdown(); }

Status EngineHost::SetLogFile(const std::string& path) {
  std::shared_ptr<CActivityLog> log = manager_.GetActivityLog();
  if (!log) return Status::Error("the job set has no activity log", ENOENT);
  CLogSettings settings = log->GetSettings();
  // The field also holds a terminating zero, hence the limit of one byte less in the message;
  // refusing avoids logging to a truncated path.
  if (!FitsField(path, sizeof settings.fileName))
    return Status::Error("the activity log path " + path + " is longer than " +
                             std::to_string(sizeof settings.fileName - 1) + " bytes",
                         ENAMETOOLONG);
  CopyToField(settings.fileName, sizeof settings.fileName, path);
  settings.inTempDirectory = 0;
  log->SetSettings(settings);
  return Status::Ok();
}

Status EngineHost::Load(const std::string& path) { return manager_.LoadFile(path); }

Status EngineHost::Save(const std::string& path) const { return manager_.SaveFile(path); }

void EngineHost::Start() { manager_.StartAll(); }

Result<int> EngineHost::RunAndWait(int id, int kind, int timeoutMs) {
  return RunJobAndWait(manager_, id, kind, timeoutMs);
}

std::string EngineHost::LogPath() const {
  std::shared_ptr<CActivityLog> log = manager_.GetActivityLog();
  return log ? log->GetPath() : std::string();
}

}  // namespace kestrum
