#include "platform/wake_fd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace kestrum {

WakeFd::WakeFd() {
  fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd_ < 0) status_ = Status::FromErrno("Cannot create a wake-up descriptor (eventfd)", errno);
}

WakeFd::~WakeFd() {
  if (fd_ >= 0) close(fd_);
}

void WakeFd::Set() {
  if (fd_ < 0) return;
  uint64_t one = 1;
  // The only failure is EAGAIN at a counter near its limit, which is set anyway.
  ssize_t n = write(fd_, &one, sizeof one);
  (void)n;
}

bool WakeFd::Clear() {
  if (fd_ < 0) return false;
  uint64_t value = 0;
  return read(fd_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

bool WakeFd::IsSet() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

}  // namespace kestrum
