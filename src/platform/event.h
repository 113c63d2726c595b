#pragma once

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

namespace kestrum {

// A time-out in milliseconds that never expires.
inline constexpr int kInfinite = -1;
// WaitForAny's answer when the time-out expired first.
inline constexpr int kWaitTimeout = -1;

namespace detail {
struct EventWaiter;
}

// A signal that threads wait on. An auto-reset event wakes one wait and is
// cleared by it; a manual-reset event stays set until Reset. Several events
// can be waited on at once (WaitForAny).
class Event final {
 public:
  enum class Mode { kAutoReset, kManualReset };

  // A cleared event.
  explicit Event(Mode mode = Mode::kAutoReset) : manual_(mode == Mode::kManualReset) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Sets the event and wakes its waiters.
  void Set();
  // Clears the event.
  void Reset();
  // True while the event is set; changes nothing.
  bool IsSet() const;
  // Waits at most `timeoutMs` (kInfinite: no limit) for the event; true when
  // it was set. An auto-reset event is cleared by a successful wait.
  bool Wait(int timeoutMs);
  // Waits like Wait but leaves the event set, so that another wait still
  // sees it (a sleep that a signal only cuts short).
  bool WaitWithoutReset(int timeoutMs);

 private:
  friend int WaitForAny(std::span<Event* const> events, int timeoutMs);

  // WaitForAny; `consume` false leaves the event found set.
  static int WaitFor(std::span<Event* const> events, int timeoutMs, bool consume);

  // Answers whether the event is set, clearing it when `consume` and auto-reset.
  bool TryTake(bool consume);
  void AddWaiter(detail::EventWaiter* w);
  void RemoveWaiter(detail::EventWaiter* w);

  const bool manual_;
  mutable std::mutex mutex_;
  bool set_ = false;
  std::vector<detail::EventWaiter*> waiters_;
};

// Waits at most `timeoutMs` (kInfinite: no limit) until one of `events` is
// set. Answers the index of the first set event in the order given (an
// auto-reset event is cleared by it), or kWaitTimeout.
int WaitForAny(std::span<Event* const> events, int timeoutMs);
inline int WaitForAny(std::initializer_list<Event*> events, int timeoutMs) {
  return WaitForAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
}

}  // namespace kestrum
