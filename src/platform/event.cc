#include "platform/event.h"

#include <algorithm>
#include <chrono>

namespace kestrum {

namespace detail {
// One waiting thread. Every Set of an event it waits on bumps `generation`,
// so a Set that lands between the waiter's look at the events and its sleep
// is not missed.
struct EventWaiter {
  std::mutex mutex;
  std::condition_variable cv;
  uint64_t generation = 0;
};
}  // namespace detail

void Event::Set() {
  std::lock_guard lock(mutex_);
  set_ = true;
  for (detail::EventWaiter* w : waiters_) {
    std::lock_guard wl(w->mutex);
    ++w->generation;
    w->cv.notify_all();
  }
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

bool Event::TryTake(bool consume) {
  std::lock_guard lock(mutex_);
  if (!set_) return false;
  if (consume && !manual_) set_ = false;
  return true;
}

void Event::AddWaiter(detail::EventWaiter* w) {
  std::lock_guard lock(mutex_);
  waiters_.push_back(w);
}

void Event::RemoveWaiter(detail::EventWaiter* w) {
  std::lock_guard lock(mutex_);
  waiters_.erase(std::find(waiters_.begin(), waiters_.end(), w));
}

int Event::WaitFor(std::span<Event* const> events, int timeoutMs, bool consume) {
  using Clock = std::chrono::steady_clock;
  const bool forever = timeoutMs < 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);

  auto take_first = [&]() -> int {
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i]->TryTake(consume)) return static_cast<int>(i);
    }
    return kWaitTimeout;
  };

  // The common cases (already set, or a zero time-out) need no registration.
  int found = take_first();
  if (found != kWaitTimeout || timeoutMs == 0) return found;

  detail::EventWaiter waiter;
  for (Event* e : events) e->AddWaiter(&waiter);
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard wl(waiter.mutex);
      seen = waiter.generation;
    }
    found = take_first();
    if (found != kWaitTimeout) break;
    std::unique_lock wl(waiter.mutex);
    auto changed = [&] { return waiter.generation != seen; };
    if (forever) {
      waiter.cv.wait(wl, changed);
    } else if (!waiter.cv.wait_until(wl, deadline, changed)) {
      wl.unlock();
      found = take_first();  // a last look, so a Set at the deadline counts
      break;
    }
  }
  for (Event* e : events) e->RemoveWaiter(&waiter);
  return found;
}

int WaitForAny(std::span<Event* const> events, int timeoutMs) {
  return Event::WaitFor(events, timeoutMs, true);
}

bool Event::Wait(int timeoutMs) {
  Event* self = this;
  return Event::WaitFor(std::span<Event* const>(&self, 1), timeoutMs, true) == 0;
}

bool Event::WaitWithoutReset(int timeoutMs) {
  Event* self = this;
  return Event::WaitFor(std::span<Event* const>(&self, 1), timeoutMs, false) == 0;
}

}  // namespace kestrum
