#pragma once

#include <string>

#include "engine/manager/job_manager.h"
#include "platform/status.h"
#include "platform/thread_lock.h"

namespace kestrum {

// The engine as a program holds it: the application-wide lock and the job
// manager with its built-in services. The test driver, the demo and the
// console host the engine through it.
class EngineHost final {
 public:
  // The job manager with the schedule, the activity log and the
  // directory-event service made, nothing started.
  EngineHost();
  // Stops every node and waits for their threads (no observer hears it).
  ~EngineHost();
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  CJobManager& manager() { return manager_; }
  CThreadLock& AppLock() { return appLock_; }

  // Writes the activity log to `path` instead of "log1.txt" in the
  // temporary directory; refused when the path does not fit the setting.
  [[nodiscard]] Status SetLogFile(const std::string& path);
  // Loads the job set at `path`: its jobs are made (and started and run by
  // their flags), the built-in services take its flags and settings. On
  // failure nothing changes and the answer says why.
  [[nodiscard]] Status Load(const std::string& path);
  // Saves the job set to `path`, replacing the file whole.
  [[nodiscard]] Status Save(const std::string& path) const;
  // Starts the member services and the built-in services by their flags.
  void Start();
  // Runs job `id` with trigger `kind` and waits at most `timeoutMs` for the
  // run: its result (0 succeeded, 1 failed), or why no run ended.
  [[nodiscard]] Result<int> RunAndWait(int id, int kind, int timeoutMs);
  // The activity log's file as last composed ("" before its first write).
  std::string LogPath() const;

 private:
  CThreadLock appLock_;
  CJobManager manager_{appLock_};
};

}  // namespace kestrum
