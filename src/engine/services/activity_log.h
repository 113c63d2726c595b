#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/log_entry.h"
#include "engine/record/log_settings.h"
#include "engine/node/log_sink.h"
#include "engine/node/node_service.h"
#include "platform/status.h"
#include "platform/thread_lock.h"

namespace kestrum {

// The built-in service "Activity Log" (id 12): any thread queues entries,
// and the service's thread appends them, one line each, to the log file
// ("log1.txt" in the temporary directory by default), which is recreated
// empty once it passes its size limit. A file that cannot be opened or
// written is reported and tried again at the next flush; the entries wait.
class CActivityLog final : public CNodeService, public LogSink {
 public:
  static constexpr int kId = 12;

  CActivityLog();
  ~CActivityLog() override;

  // Queues an entry stamped with the current local time; answers 0, or 1
  // (nothing queued) when the service is stopped or stopping.
  int AddEntry(int jobId, const char* message, const char* parameter);
  // AddEntry, then wakes the log to write it; any thread may call it.
  int WriteLog(int jobId, const char* message, const char* parameter) override;
  // Writes every queued entry; answers 0. Entries that could not be written
  // stay queued, and GetFileStatus says why.
  int Flush();

  CLogSettings GetSettings() const;
  // Takes effect at the next open or recreation of the file (the size limit
  // at the next size check).
  void SetSettings(const CLogSettings& settings);
  // Ok, or why the file could not be opened, recreated or written last.
  Status GetFileStatus() const;
  // The file's path as last composed.
  std::string GetPath() const;
  // Entries waiting to be written.
  int GetQueuedCount() const;

 protected:
  int OnTrigger() override { return Flush(); }
  int OnTimeout() override { return RunWorkOnTimeout(); }
  // Writes what is queued and closes the file, then ends like any node.
  void OnExit() override;

 private:
  std::string ComposePath() REQUIRES(queueLock_);
  bool OpenFile(bool truncate) REQUIRES(queueLock_);
  bool SizeCheck() REQUIRES(queueLock_);
  void CloseFile() REQUIRES(queueLock_);
  void ReportFailure(Status status) REQUIRES(queueLock_);

  mutable CThreadLock queueLock_;
  CLogSettings settings_ GUARDED_BY(queueLock_);
  std::vector<CLogEntry> queue_ GUARDED_BY(queueLock_);
  int fd_ GUARDED_BY(queueLock_) = -1;
  int linesSinceCheck_ GUARDED_BY(queueLock_) = 0;
  // With its trailing "/"; fetched at first need.
  std::string tempDirectory_ GUARDED_BY(queueLock_);
  std::string path_ GUARDED_BY(queueLock_);
  Status fileStatus_ GUARDED_BY(queueLock_);
};

}  // namespace kestrum
