#pragma once

#include <string>

#include "engine/node/log_sink.h"
#include "platform/status.h"

namespace kestrum {

class CJobSettings;
class CParamRecord;
class RunContext;

// A runner's answers; the job's run counts on them.
inline constexpr int kActionSucceeded = 0;
inline constexpr int kActionFailed = 1;

// Carries out one action with its parameter record (null when the action
// has none) for the job behind `context`; answers kActionSucceeded or
// kActionFailed and logs its own lines.
using ActionRunner = int (*)(CParamRecord* record, RunContext& context);

// What an action runner may do with the job that runs it: log, give other
// jobs commands, ask whether a stop was requested, and export and import
// the job's changes. The running job itself, on its own thread.
class RunContext {
 public:
  virtual ~RunContext() = default;

  // The running job's id and name.
  virtual int JobId() const = 0;
  virtual std::string JobName() const = 0;
  // The running job's log lines.
  virtual JobLog Log() const = 0;
  // Runs job `id` with trigger `kind` now or once its current run ended; an
  // error says why it will not run.
  [[nodiscard]] virtual Status RunJob(int id, int kind) = 0;
  // Stops job `id`: 0 stopped, 1 nothing to do or no such job.
  virtual int StopJob(int id) = 0;
  // True once a stop of the running job was requested.
  virtual bool StopRequested() const = 0;
  // Why the job runs: the trigger kind of the run.
  virtual int TriggerKind() const = 0;

  // The job's export and import (see CJob for each).
  virtual const CJobSettings& GetSettings() const = 0;
  virtual int ExportChanges(const std::string& path) = 0;
  virtual int ImportFile(const std::string& path) = 0;
  virtual void BeginReceive() = 0;
  virtual void FinishReceive() = 0;
  virtual void FinishSend() = 0;
  virtual const std::string& GetLinkError() const = 0;
};

}  // namespace kestrum
