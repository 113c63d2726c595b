/*
 * Owns a pidfd and signals or awaits its process through it. Open fills the object, a move empties
 * the source, and Running is a wait of zero milliseconds. An empty object counts as an ended
 * process: Signal answers ESRCH and WaitEnded true.
 */
#include "components/VoRas/pid_fd.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <utility>

namespace kestrum {

PidFd::~PidFd() { Reset(); }

PidFd::PidFd(PidFd&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pid_(std::exchange(other.pid_, 0)) {}

PidFd& PidFd::operator=(PidFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and end up empty.
  if (this != &other) {
    Reset();
    fd_ = std::exchange(other.fd_, -1);
    pid_ = std::exchange(other.pid_, 0);
  }
  return *this;
}

PidFd PidFd::Open(pid_t pid) {
  if (pid <= 0) {
    errno = ESRCH;
    return PidFd();
  }
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return PidFd();
  return PidFd(fd, pid);
}

int PidFd::Signal(int signal) const {
  if (fd_ < 0) return ESRCH;
  if (syscall(SYS_pidfd_send_signal, fd_, signal, nullptr, 0) == 0) return 0;
  return errno;
}

bool PidFd::Running() const { return fd_ >= 0 && !WaitEnded(0); }

bool PidFd::WaitEnded(int ms) const {
  if (fd_ < 0) return true;
  // A pidfd turns readable when its process ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // The time left is worked out anew each round, so interruptions do not lengthen the wait:
    // after one at 300 of 1000 ms, poll gets at most 700.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    int n = poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

void PidFd::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  pid_ = 0;
}

}  // namespace kestrum
