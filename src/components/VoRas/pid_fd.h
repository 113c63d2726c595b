#pragma once

#include <sys/types.h>

namespace kestrum {

// An owned pidfd: it names one process for as long as it is open, so a
// signal sent through it never reaches another process that reused the pid.
class PidFd final {
 public:
  PidFd() = default;
  ~PidFd();
  PidFd(PidFd&& other) noexcept;
  PidFd& operator=(PidFd&& other) noexcept;
  PidFd(const PidFd&) = delete;
  PidFd& operator=(const PidFd&) = delete;

  // The process `pid`; an invalid PidFd (with errno set) when there is none.
  static PidFd Open(pid_t pid);

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  pid_t pid() const { return pid_; }

  // Sends `signal` to the process: 0, or the errno (ESRCH once it is gone).
  int Signal(int signal) const;
  // True until the process has ended.
  bool Running() const;
  // Waits at most `ms` for the process to end; true when it has.
  bool WaitEnded(int ms) const;
  void Reset();

 private:
  PidFd(int fd, pid_t pid) : fd_(fd), pid_(pid) {}

  int fd_ = -1;
  pid_t pid_ = 0;
};

}  // namespace kestrum
