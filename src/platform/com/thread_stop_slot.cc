/*
 * Lets a blocking component wait for its own descriptor and for the thread's stop descriptor at
 * once, with the stop taking precedence. The stop descriptor is polled but not read, so a pending
 * request stays visible to later waits.
 */
#include "platform/com/thread_stop_slot.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace kestrum {

namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

}  // namespace

bool ThreadStopRequested() {
  const int stop = ThreadStopFd();
  return stop >= 0 && Readable(stop);
}

StopWait WaitForStopOr(int fd, short events, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const int stop = ThreadStopFd();
  if (stop >= 0 && Readable(stop)) return StopWait::kStopRequested;
  const bool forever = timeoutMs < 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  pollfd fds[2];
  nfds_t count = 0;
  if (stop >= 0) fds[count++] = pollfd{stop, POLLIN, 0};
  // The index of the caller's entry: 1 behind a stop descriptor, 0 without one.
  const nfds_t own = count;
  if (fd >= 0) fds[count++] = pollfd{fd, events, 0};
  for (;;) {
    int wait = -1;
    if (!forever) {
      // Rounded up, so that 0.4 ms left becomes a wait of 1 ms and not a busy loop of zero
      // timeouts.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    const int n = poll(count > 0 ? fds : nullptr, count, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return StopWait::kFailed;
    }
    if (n == 0) {
      if (forever || Clock::now() < deadline) continue;
      return StopWait::kTimedOut;
    }
    if (stop >= 0 && (fds[0].revents & POLLIN) != 0) return StopWait::kStopRequested;
    // Errors count as ready too: poll reports POLLERR and POLLHUP even when `events` does not ask
    // for them.
    if (fd >= 0 && fds[own].revents != 0) return StopWait::kReady;
  }
}

}  // namespace kestrum
