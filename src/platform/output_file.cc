#include "platform/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kestrum {

Result<std::unique_ptr<OutputFile>> OutputFile::Create(const std::string& path, Sync sync) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status::FromErrno("create " + path, errno);
  return std::unique_ptr<OutputFile>(new OutputFile(fd, path, sync));
}

OutputFile::~OutputFile() {
  // Not closed by the owner: the work failed, and its error was answered.
  if (fd_ >= 0) ::close(fd_);
}

Status OutputFile::WriteThrough(std::string_view bytes) {
  if (!failure_.ok()) return failure_;
  if (fd_ < 0) return Status::Error("write " + path_ + ": the file is already closed", EBADF);
  position_ += static_cast<int64_t>(bytes.size());
  if (buffer_.size() + bytes.size() <= kBufferSize) {
    buffer_.append(bytes);
    return Status::Ok();
  }
  Status st = Flush();
  if (!st.ok()) return st;
  // A large value goes straight to the file rather than through a copy.
  if (bytes.size() >= kBufferSize) return WriteDirect(bytes);
  buffer_.append(bytes);
  return Status::Ok();
}

Status OutputFile::Flush() {
  Status st = WriteDirect(buffer_);
  buffer_.clear();
  return st;
}

Status OutputFile::WriteDirect(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure_ = Status::FromErrno("write " + path_, errno);
      return failure_;
    }
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status OutputFile::Close() {
  if (fd_ < 0) {
    return failure_.ok() ? Status::Error("close " + path_ + ": the file is already closed", EBADF) : failure_;
  }
  Status st = failure_.ok() ? Flush() : failure_;
  // Some file systems report a full disk only when the data reach it.
  if (st.ok() && sync_ == Sync::kToDisk && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    st = Status::FromErrno("flush " + path_ + " to disk", errno);
  if (::close(fd_) != 0 && st.ok()) st = Status::FromErrno("close " + path_, errno);
  fd_ = -1;
  if (!st.ok()) failure_ = st;
  return st;
}

}  // namespace kestrum
