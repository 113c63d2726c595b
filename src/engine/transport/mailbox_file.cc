#include "engine/transport/mailbox_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_util.h"

namespace kestrum {

namespace {

// Copies what `in` holds to `out` (named `to`), at most `limit` bytes, and
// flushes it; closes `out`.
Status CopyAndClose(int in, const std::string& from, int out, const std::string& to, uint64_t limit) {
  Status st = Status::Ok();
  char buf[65536];
  uint64_t copied = 0;
  while (st.ok()) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) st = Status::FromErrno("read " + from, errno);
    if (n <= 0) break;
    copied += static_cast<uint64_t>(n);
    if (copied > limit) {
      st = Status::Error(from + " grew past the " + std::to_string(limit) + " bytes a cabinet may carry", EFBIG);
      break;
    }
    st = WriteAll(out, std::string_view(buf, static_cast<size_t>(n)), to);
  }
  if (st.ok() && ::fsync(out) != 0) st = Status::FromErrno("flush " + to, errno);
  if (::close(out) != 0 && st.ok()) st = Status::FromErrno("close " + to, errno);
  return st;
}

// Creates `to` anew with `mode`; whatever stands there is removed first (a
// link itself, not its target). Tried again when something is put there
// between the removal and the creation.
Result<int> CreateAnew(const std::string& to, mode_t mode) {
  for (int attempt = 0;; ++attempt) {
    if (::unlink(to.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
      int err = errno;
      // A directory cannot be unlinked; the exclusive create says so below.
      if (err != EISDIR && err != EPERM) return Status::FromErrno("remove " + to, err);
    }
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == 3) return Status::FromErrno("create " + to, errno);
  }
}

}  // namespace

Status FetchMailboxFile(const std::string& from, const std::string& to, uint64_t limit) {
  int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) {
    int err = errno;
    if (err == ELOOP) return Status::Error(from + " is a symbolic link, which is not taken from a mailbox", err);
    return Status::FromErrno("open " + from, err);
  }
  const UniqueFd input(in);
  struct stat sb;
  if (::fstat(in, &sb) != 0) return Status::FromErrno("stat " + from, errno);
  if (!S_ISREG(sb.st_mode)) return Status::Error(from + " is not a regular file", EINVAL);
  if (static_cast<uint64_t>(sb.st_size) > limit)
    return Status::Error(from + " is " + std::to_string(sb.st_size) + " bytes, more than the " +
                             std::to_string(limit) + " a cabinet may carry",
                         EFBIG);
  // Reads of a regular file do not block anyway; cleared all the same.
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
  Result<int> out = CreateAnew(to, 0600);
  if (!out.ok()) return out.status();
  Status st = CopyAndClose(in, from, *out, to, limit);
  if (!st.ok()) ::unlink(to.c_str());
  return st;
}

Status PlaceMailboxFile(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Status::FromErrno("open " + from, errno);
  const UniqueFd input(in);
  // Partners read the mailbox: the process's umask decides who.
  Result<int> out = CreateAnew(to, 0666);
  if (!out.ok()) return out.status();
  Status st = CopyAndClose(in, from, *out, to, UINT64_MAX);
  if (!st.ok()) ::unlink(to.c_str());
  return st;
}

}  // namespace kestrum
