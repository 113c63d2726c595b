#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "console/logic/ui_event.h"

namespace kestrum::console {

// Carries the engine's reports from worker threads to the console's thread.
// Push never waits for the console: it appends a copy and, when the queue
// was empty, calls the wake function (which must only post, never block).
// The console's thread takes the reports in order with Drain.
class UiQueue final {
 public:
  explicit UiQueue(std::function<void()> wake);
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;

  // Appends `event`; dropped after Close.
  void Push(UiEvent event);
  // Every report pushed so far, in order; the queue is then empty.
  std::vector<UiEvent> Drain();
  // Drops every later report and the wake function; waits for a wake that
  // is under way, so the wake's target may go once Close returns.
  void Close();

 private:
  std::mutex mutex_;
  std::vector<UiEvent> events_;
  std::function<void()> wake_;
  bool closed_ = false;
};

}  // namespace kestrum::console
