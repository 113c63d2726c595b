#pragma once

namespace kestrum {

// Where the engine's activity-log lines go: the activity log itself, or the
// job manager that finds the current one. Any thread may write.
class LogSink {
 public:
  virtual ~LogSink() = default;

  // Queues a line for job `jobId`; answers 0 when queued, 1 when refused
  // (no log, or a log that is stopped or stopping).
  virtual int WriteLog(int jobId, const char* message, const char* parameter) = 0;
};

// The log lines of one job: the sink (none: nothing is logged) and the job
// id every line carries. A small value, copied freely.
class JobLog final {
 public:
  JobLog() = default;
  JobLog(LogSink* sink, int jobId) : sink_(sink), jobId_(jobId) {}

  // Queues a line; 0 queued, 1 refused or no sink.
  int Write(const char* message, const char* parameter = nullptr) const {
    return sink_ != nullptr ? sink_->WriteLog(jobId_, message, parameter) : 1;
  }
  int JobId() const { return jobId_; }

 private:
  LogSink* sink_ = nullptr;
  int jobId_ = 0;
};

}  // namespace kestrum
