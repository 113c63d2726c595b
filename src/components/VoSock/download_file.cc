#include "components/VoSock/download_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "platform/file_util.h"
#include "platform/scratch_files.h"

namespace kestrum {

DownloadFile::~DownloadFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
}

Status DownloadFile::Create(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  path_ = path;
  // What a killed earlier download of this file left goes first.
  const size_t slash = path.rfind('/');
  const std::string base = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".part-";
  RemoveAbandonedScratchFiles(DirectoryOf(path), [&](std::string_view name) {
    return name.size() > base.size() && name.substr(0, base.size()) == base;
  });
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = path + ".part-" + std::to_string(getpid()) + "-" +
                            std::to_string(counter++) + "-" + std::to_string(random() % 100000);
    // Readable by its owner only: what arrives may be a partner's rows.
    int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Held while the download lives, so that it is not taken for a left-over.
      LockScratchFile(fd);
      fd_ = fd;
      temp_path_ = candidate;
      return Status::Ok();
    }
    if (errno != EEXIST) return Status::FromErrno("The local file " + path + " cannot be created", errno);
  }
  return Status::Error("The local file " + path + " cannot be created: no free temporary name",
                       EEXIST);
}

Status DownloadFile::Write(const char* data, size_t length) {
  Status st = WriteAll(fd_, std::string_view(data, length), temp_path_);
  if (!st.ok()) return Status::FromErrno("Writing the local file " + path_ + " failed", st.code());
  return Status::Ok();
}

Status DownloadFile::Commit() {
  if (fsync(fd_) != 0) return Status::FromErrno("Writing the local file " + path_ + " failed", errno);
  // Renamed while still open, and so still locked.
  if (rename(temp_path_.c_str(), path_.c_str()) != 0)
    return Status::FromErrno("The local file " + path_ + " cannot be replaced", errno);
  temp_path_.clear();
  int rc = close(fd_);
  fd_ = -1;
  if (rc != 0) return Status::FromErrno("Writing the local file " + path_ + " failed", errno);
  // The rename itself survives a crash only once its directory is flushed.
  SyncDirectory(DirectoryOf(path_));
  return Status::Ok();
}

}  // namespace kestrum
