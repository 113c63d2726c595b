/*
 * Keeps log entries in a queue until they have reached the file. WriteLog stamps and queues an
 * entry through AddEntry, then triggers the service, whose work is Flush; a later Flush retries
 * what a failure left. One lock covers the queue, settings, path and descriptor, so callers also
 * wait while Flush writes. An `fd_` of -1 means the file is closed, and the next Flush opens it
 * again.
 */
#include "engine/services/activity_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_util.h"
#include "platform/text_field.h"

namespace kestrum {

CActivityLog::CActivityLog() {
  CNodeIdentity& id = GetIdentity();
  id.SetId(kId);
  id.SetName("Activity Log");
  id.period = 30000;
  id.retryDelay = 1000;
  id.retryCount = 0;
  id.startOnLoad = 1;
  id.runOnLoad = 0;
  SetUserJob(false);
}

CActivityLog::~CActivityLog() {
  CThreadLockGuard lock(queueLock_);
  CloseFile();
}

int CActivityLog::AddEntry(int jobId, const char* message, const char* parameter) {
  // A log just started takes entries before its thread reaches its wait.
  if ((GetState() == kStopped && !HasThread()) || IsStopRequested()) return 1;
  CLogEntry entry;
  entry.jobId = jobId;
  entry.time = TimeText(std::time(nullptr));
  entry.message = message != nullptr ? message : "";
  if (parameter != nullptr) entry.parameter = parameter;
  CThreadLockGuard lock(queueLock_);
  queue_.push_back(std::move(entry));
  return 0;
}

int CActivityLog::Flush() {
  CThreadLockGuard lock(queueLock_);
  if (fd_ < 0) {
    // A file from an earlier run may already be over its limit, so a fresh open is checked at
    // once. On failure the entries stay queued.
    if (!OpenFile(false) || !SizeCheck()) return 0;
  } else if (linesSinceCheck_ >= 3) {
    // The size is looked at before a flush, not between its lines, so one long flush can pass the
    // limit until a later one checks again.
    linesSinceCheck_ = 0;
    if (!SizeCheck()) return 0;
  }
  // Where the file ends before each line: a line that fails partway is cut
  // off again, as it stays queued and is written whole later.
  off_t end = ::lseek(fd_, 0, SEEK_END);
  size_t written = 0;
  for (; written < queue_.size(); ++written) {
    const std::string line = queue_[written].Line();
    const Status st = WriteAll(fd_, line, path_);
    if (!st.ok()) {
      // With the file at 100 bytes, a first line of 40 moves `end` to 140; if the second fails
      // partway, the file is cut back to 140.
      if (end >= 0) (void)::ftruncate(fd_, end);
      // Uses the code kept in the status, as ftruncate may have changed errno.
      ReportFailure(Status::FromErrno("cannot write the activity log " + path_, st.code()));
      CloseFile();
      break;
    }
    if (end >= 0) end += static_cast<off_t>(line.size());
    ++linesSinceCheck_;
  }
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(written));
  if (queue_.empty()) fileStatus_ = Status::Ok();
  return 0;
}

void CActivityLog::OnExit() {
  Flush();  // entries queued before the stop are not left behind
  {
    CThreadLockGuard lock(queueLock_);
    CloseFile();
  }
  CNodeService::OnExit();
}

std::string CActivityLog::ComposePath() {
  const std::string name = FieldText(settings_.fileName, CLogSettings::kFileNameWidth);
  if (!settings_.inTempDirectory) return name;
  // Composed once, so a later change of TMPDIR has no effect. A value of "/var/tmp" becomes
  // "/var/tmp/".
  if (tempDirectory_.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    tempDirectory_ = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    if (tempDirectory_.back() != '/') tempDirectory_ += '/';
  }
  return tempDirectory_ + name;
}

bool CActivityLog::OpenFile(bool truncate) {
  path_ = ComposePath();
  // O_APPEND sends each write to the file's end, and O_CLOEXEC keeps the descriptor out of
  // programs the process starts.
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
  fd_ = ::open(path_.c_str(), flags, 0644);
  if (fd_ < 0) {
    ReportFailure(Status::FromErrno(
        std::string(truncate ? "cannot recreate" : "cannot open") + " the activity log " + path_, errno));
    return false;
  }
  return true;
}

bool CActivityLog::SizeCheck() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return true;  // the size is unknown: keep the file
  // Widened before the multiplication so that a large limit does not overflow an int: 64 gives
  // 65536 bytes, and a file of exactly that size is kept.
  const int64_t limit = static_cast<int64_t>(settings_.sizeLimit) * 1024;
  if (st.st_size <= limit) return true;
  CloseFile();
  // If this open fails, `fd_` stays -1 and the caller must not write.
  return OpenFile(true);
}

void CActivityLog::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void CActivityLog::ReportFailure(Status status) {
  // Once per failure, not at every retry.
  if (fileStatus_.ok() || fileStatus_.message() != status.message()) {
    std::fprintf(stderr, "kestrum: %s; its entries are kept and written once it can be written\n",
                 status.message().c_str());
  }
  fileStatus_ = std::move(status);
}

CLogSettings CActivityLog::GetSettings() const {
  CThreadLockGuard lock(queueLock_);
  return settings_;
}

void CActivityLog::SetSettings(const CLogSettings& settings) {
  CThreadLockGuard lock(queueLock_);
  settings_ = settings;
}

Status CActivityLog::GetFileStatus() const {
  CThreadLockGuard lock(queueLock_);
  return fileStatus_;
}

std::string CActivityLog::GetPath() const {
  CThreadLockGuard lock(queueLock_);
  return path_;
}

int CActivityLog::GetQueuedCount() const {
  CThreadLockGuard lock(queueLock_);
  return static_cast<int>(queue_.size());
}

int CActivityLog::WriteLog(int jobId, const char* message, const char* parameter) {
  const int result = AddEntry(jobId, message, parameter);
  Trigger(kTriggerSend);
  return result;
}

}  // namespace kestrum
