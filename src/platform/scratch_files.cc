/*
 * Tells left-over files from live ones by the lock alone. The clean-up asks for the same exclusive
 * lock a writer holds: getting it shows that no other open descriptor has the file locked, and the
 * name is unlinked before the close that gives the lock up.
 */
#include "platform/scratch_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace kestrum {

bool LockScratchFile(int fd) {
  for (;;) {
    // LOCK_NB makes a file locked by a living writer fail at once instead of waiting for it; only
    // a signal interruption is retried.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

int RemoveAbandonedScratchFiles(const std::string& dir,
                                const std::function<bool(std::string_view name)>& isScratch) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  if (!d) return 0;
  const int dirFd = ::dirfd(d.get());
  int removed = 0;
  while (struct dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == ".." || !isScratch(name)) continue;
    // Opened without following a link or blocking on a FIFO; only a regular
    // file that nobody holds locked is a left-over.
    int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat sb;
    bool abandoned = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && LockScratchFile(fd);
    if (abandoned && ::unlinkat(dirFd, e->d_name, 0) == 0) ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace kestrum
