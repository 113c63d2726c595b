#include "console/logic/ui_queue.h"

#include <utility>

namespace kestrum::console {

UiQueue::UiQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

void UiQueue::Push(UiEvent event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  const bool wasEmpty = events_.empty();
  events_.push_back(std::move(event));
  // Posting under the lock keeps Close from returning while a wake runs.
  if (wasEmpty && wake_) wake_();
}

std::vector<UiEvent> UiQueue::Drain() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<UiEvent> taken;
  taken.swap(events_);
  return taken;
}

void UiQueue::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  events_.clear();
  wake_ = nullptr;
}

}  // namespace kestrum::console
