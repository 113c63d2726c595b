/*
 * Gives tests a started engine with its own registry and log file, and builds jobs and actions for
 * them and for the test driver. RunningEngine points the activity log at a temporary file, starts
 * the host and waits until the log service is ready before a test can add or run jobs. To check a
 * run, a test reads the log back: it is flushed, the file is parsed into LogLine values, and these
 * can be filtered by job. MakeFileTransportJob stands apart from the running engine and only needs
 * a specification.
 */
#include "driver/running_engine.h"

#include <ostream>
#include <stdexcept>

#include "app/job_runs.h"
#include "engine/actions/action_table.h"
#include "engine/record/param_record_factory.h"
#include "engine/record/transport_params.h"
#include "platform/text_field.h"
#include "support/crlf_lines.h"
#include "support/test_files.h"
#include "support/wait_until.h"

namespace kestrum::test {

std::ostream& operator<<(std::ostream& out, const LogLine& line) {
  return out << "{" << line.jobId << ", \"" << line.message << "\", \"" << line.parameter << "\"}";
}

std::vector<LogLine> ParseLogLines(const std::string& text) {
  std::vector<LogLine> lines;
  for (const std::string& line : CrLfLines(text)) {
    // "<24-character time>; <id>; <message>; <parameter>"
    LogLine parsed;
    size_t idAt = line.find("; ");
    // When a separator is missing, npos + 2 wraps round to 1 and the later searches merely start
    // near the front. Their answers do not matter then, because the check below tests all three
    // positions.
    size_t messageAt = line.find("; ", idAt + 2);
    size_t parameterAt = line.find("; ", messageAt + 2);
    if (idAt == std::string::npos || messageAt == std::string::npos || parameterAt == std::string::npos) {
      throw std::runtime_error("not a log line: " + line);
    }
    parsed.jobId = std::stoi(line.substr(idAt + 2, messageAt - idAt - 2));
    parsed.message = line.substr(messageAt + 2, parameterAt - messageAt - 2);
    // Takes the rest of the line, so a parameter that itself contains "; " stays whole. A message
    // containing it would be split too early.
    parsed.parameter = line.substr(parameterAt + 2);
    lines.push_back(parsed);
  }
  return lines;
}

RunningEngine::RunningEngine() : logPath_(dir_.File("activity.log")) {
  host_ = std::make_unique<EngineHost>();
  // The log file must be set before Start, so that the log service opens this one.
  if (Status st = host_->SetLogFile(logPath_); !st.ok()) throw std::runtime_error(st.message());
  host_->Start();
  if (!WaitUntil([&] { return log().GetState() == CNodeService::kWaiting; }))
    throw std::runtime_error("the activity log did not start");
}

// The engine goes first, while its log file's directory and its registry store still exist.
RunningEngine::~RunningEngine() { host_.reset(); }

std::shared_ptr<CJob> RunningEngine::Add(std::shared_ptr<CJob> job) {
  manager().AddJob(job);
  return job;
}

std::vector<LogLine> RunningEngine::Lines() {
  // Queued lines are not in the file yet; without the flush a test could miss the latest ones.
  log().Flush();
  return ParseLogLines(ReadFile(logPath_));
}

std::vector<LogLine> RunningEngine::LinesOf(int jobId) {
  std::vector<LogLine> mine;
  for (LogLine& line : Lines()) {
    if (line.jobId == jobId) mine.push_back(std::move(line));
  }
  return mine;
}

int RunningEngine::RunAndWait(int id, int kind) {
  // Waits at most a minute. The reason for a missing result is dropped here: the caller sees only
  // -1.
  Result<int> r = RunJobAndWait(manager(), id, kind, 60000);
  return r.ok() ? *r : -1;
}

std::shared_ptr<CJob> NewJob(int id, const std::string& name) {
  auto job = std::make_shared<CJob>();
  job->GetIdentity().SetId(id);
  job->GetIdentity().SetName(name);
  job->GetIdentity().retryDelay = 10;
  return job;
}

std::unique_ptr<CJobAction> NewAction(const std::string& name) {
  for (const ActionType& t : ActionTypes()) {
    if (name == t.name) return std::make_unique<CJobAction>(t.id, CreateParamRecord(t.configType));
  }
  throw std::runtime_error("no action kind " + name);
}

namespace {

// Sets a fixed-width field, refusing a text that does not fit.
template <size_t N>
bool Field(char (&field)[N], const std::string& text, const char* what, std::string* why) {
  // N comes from the array itself and counts the terminating zero, so a field of 30 bytes takes 29
  // bytes of text.
  if (!FitsField(text, N)) {
    *why = std::string(what) + " \"" + text + "\" is longer than " + std::to_string(N - 1) + " bytes";
    return false;
  }
  CopyToField(field, N, text);
  return true;
}

}  // namespace

Result<std::shared_ptr<CJob>> MakeFileTransportJob(const FileTransportJobSpec& spec) {
  auto job = std::make_shared<CJob>();
  job->GetIdentity().SetId(spec.id);
  job->GetIdentity().SetName(spec.name);
  CJobSettings& s = job->GetSettings();
  std::string why;
  // The chain stops at the first text that does not fit, so the message names that field.
  if (!Field(s.databaseId, spec.databaseId, "the database id", &why) ||
      !Field(s.address, spec.dsn, "the data source", &why) || !Field(s.userName, spec.user, "the user name", &why) ||
      !Field(s.password, spec.password, "the password", &why) ||
      !Field(s.localDir, spec.localDir, "the local exchange directory", &why) ||
      !Field(s.idIndexPath, spec.idIndexPath, "the id-index path", &why))
    return Status::Error(why);
  s.master = spec.master ? 1 : 0;
  s.databaseType = spec.databaseType;
  job->CreateTableList();

  std::unique_ptr<CJobAction> action = NewAction("File Transport");
  // The cast is unchecked and relies on the action kind named above having this record type.
  auto* params = static_cast<CFileTransportParams*>(action->GetRecord());
  if (!Field(params->remoteDirectory, spec.mailbox, "the mailbox directory", &why)) return Status::Error(why);
  job->AddAction(std::move(action));
  return job;
}

}  // namespace kestrum::test
