#include "platform/thread_lock.h"

namespace kestrum {

// The analysis cannot see through the recursive mutex.
void CThreadLock::Lock() NO_THREAD_SAFETY_ANALYSIS {
  mutex_.lock();
  if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void CThreadLock::Unlock() NO_THREAD_SAFETY_ANALYSIS {
  if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
  mutex_.unlock();
}

bool CThreadLock::HeldByCurrentThread() const {
  // Only the owner itself can see its own id here, so a relaxed load is exact.
  return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}  // namespace kestrum
