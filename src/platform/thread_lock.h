#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/thread_annotations.h"

namespace kestrum {

// A recursive lock: the thread that holds it may take it again and must
// release it as often as it took it.
class CAPABILITY("mutex") CThreadLock final {
 public:
  CThreadLock() = default;
  CThreadLock(const CThreadLock&) = delete;
  CThreadLock& operator=(const CThreadLock&) = delete;

  // Takes the lock, waiting while another thread holds it.
  void Lock() ACQUIRE();
  // Releases one taking of the lock by this thread.
  void Unlock() RELEASE();
  // True when the calling thread holds the lock (for checks of lock order).
  bool HeldByCurrentThread() const;

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // guarded by mutex_
};

// Holds a CThreadLock for the guard's lifetime.
class SCOPED_CAPABILITY CThreadLockGuard final {
 public:
  explicit CThreadLockGuard(CThreadLock& lock) ACQUIRE(lock) : lock_(lock) { lock_.Lock(); }
  ~CThreadLockGuard() RELEASE() { lock_.Unlock(); }
  CThreadLockGuard(const CThreadLockGuard&) = delete;
  CThreadLockGuard& operator=(const CThreadLockGuard&) = delete;

 private:
  CThreadLock& lock_;
};

}  // namespace kestrum
