/*
 * Waits on several directory watches and one wake signal with a single poll() call. Each round
 * polls, lets the ready watches read their events and returns on the first one worth reporting;
 * otherwise it goes round again with whatever time is left until the deadline.
 */
#include "platform/watch_wait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace kestrum {

WatchWaitResult WaitForChange(std::span<DirWatch* const> watches, const WakeFd& wake,
                              int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  using Kind = WatchWaitResult::Kind;

  std::vector<pollfd> fds;
  std::vector<int> indexOf;  // pollfd slot -> index in `watches`
  for (size_t i = 0; i < watches.size(); ++i) {
    if (watches[i] == nullptr) continue;
    fds.push_back({watches[i]->fd(), POLLIN, 0});
    indexOf.push_back(static_cast<int>(i));
  }
  // The wake descriptor must stay last: the loop over the watches stops one slot short, and
  // fds.back() is read as the signal.
  fds.push_back({wake.fd(), POLLIN, 0});

  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    int n = poll(fds.data(), fds.size(), wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {Kind::kFailed, -1};
    }
    // Watches first, in list order; the wake signal only when no watch has
    // anything to report.
    for (size_t slot = 0; slot + 1 < fds.size(); ++slot) {
      if (fds[slot].revents == 0) continue;
      WatchOutcome out = watches[indexOf[slot]]->ReadEvents();
      if (out == WatchOutcome::kChanged) return {Kind::kChanged, indexOf[slot]};
      if (out == WatchOutcome::kLost) return {Kind::kLost, indexOf[slot]};
    }
    if (fds.back().revents != 0) return {Kind::kWoken, -1};
    // A poll that used up its wait goes round again; the timeout is answered only after a poll
    // with wait 0 found nothing.
    if (n == 0 && wait == 0) return {Kind::kTimeout, -1};
  }
}

}  // namespace kestrum
