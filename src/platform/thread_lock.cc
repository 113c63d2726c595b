#include "platform/thread_lock.h"

namespace kestrum {

void CThreadLock::Lock() {
  mutex_.lock();
  if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void CThreadLock::Unlock() {
  if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
  mutex_.unlock();
}

bool CThreadLock::HeldByCurrentThread() const {
  // Only the owner itself can see its own id here, so a relaxed load is exact.
  return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}  // namespace kestrum
