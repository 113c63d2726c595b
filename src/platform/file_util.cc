/*
 * Reads and writes whole files through POSIX calls, handing failures back as Status values that
 * name the path, except in SyncDirectory, which drops them. A replacement goes to a scratch file
 * in the target's own directory, since rename cannot cross file systems. The order is write,
 * fsync, close, rename, then sync of the directory, and a failure before the rename leaves the old
 * file untouched. Reading opens and stats through one descriptor, so the size checked belongs to
 * the file being read.
 */
#include "platform/file_util.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/scratch_files.h"

namespace kestrum {

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Status WriteAll(int fd, std::string_view bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("write " + path, errno);
    }
    // A short write advances `done` only by what was taken: with 10 bytes and n = 4, the next call
    // starts at byte 4 and asks for 6.
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/a" gives "/" because cutting at slash 0 would leave an empty string; "a/b/c" gives "a/b".
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Status WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  // What a killed earlier write of this file left goes first.
  const size_t slash = path.rfind('/');
  const std::string base = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
  RemoveAbandonedScratchFiles(DirectoryOf(path), [&](std::string_view name) {
    // The 6 is the length of the suffix mkstemp fills in. For "/d/a.cfg", `base` is "a.cfg.tmp-"
    // (10 characters), so only 16-character names that start with it match.
    return name.size() == base.size() + 6 && name.substr(0, base.size()) == base;
  });
  std::string tmpl = path + ".tmp-XXXXXX";
  // mkstemp overwrites the X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return Status::FromErrno("create a temporary file beside " + path, errno);
  std::string tmp = name.data();
  // Held until the file is closed: a living write is no left-over.
  LockScratchFile(fd);
  Status st = Status::Ok();
  // mkstemp creates the file for its owner alone; fchmod sets `mode` exactly, unaffected by the
  // umask.
  if (::fchmod(fd, mode) != 0) st = Status::FromErrno("set the mode of " + tmp, errno);
  if (st.ok()) st = WriteAll(fd, bytes, tmp);
  // Without this flush before the rename, a crash could leave the new name on incomplete data.
  if (st.ok() && ::fsync(fd) != 0) st = Status::FromErrno("flush " + tmp, errno);
  // Closes even after a failure, but reports a close error only when no earlier one would be
  // hidden.
  if (::close(fd) != 0 && st.ok()) st = Status::FromErrno("close " + tmp, errno);
  if (st.ok() && ::rename(tmp.c_str(), path.c_str()) != 0)
    st = Status::FromErrno("rename " + tmp + " to " + path, errno);
  if (!st.ok()) {
    ::unlink(tmp.c_str());
    return st;
  }
  // Make the rename itself durable.
  SyncDirectory(DirectoryOf(path));
  return Status::Ok();
}

Result<int> OpenForReading(const std::string& path, struct stat* status) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::FromErrno("open " + path, errno);
  if (::fstat(fd, status) != 0) {
    // Saved first, because close may change errno.
    int err = errno;
    ::close(fd);
    return Status::FromErrno("stat " + path, err);
  }
  return fd;
}

Result<std::string> ReadWholeFile(const std::string& path, size_t max_bytes) {
  struct stat sb;
  Result<int> opened = OpenForReading(path, &sb);
  if (!opened.ok()) return opened.status();
  const UniqueFd fd(*opened);
  if (static_cast<unsigned long long>(sb.st_size) > max_bytes) {
    return Status::Error(path + " is " + std::to_string(sb.st_size) +
                         " bytes, more than the " + std::to_string(max_bytes) + " allowed");
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("read " + path, errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    // The size from fstat can be outdated, or 0 for generated files such as those in /proc, so the
    // limit is checked again after each chunk; `out` exceeds it by at most one buffer.
    if (out.size() > max_bytes)
      return Status::Error(path + " grew past the " + std::to_string(max_bytes) + " bytes allowed");
  }
  return out;
}

}  // namespace kestrum
