#include "engine/node/worker_thread.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>

namespace kestrum {

namespace {
void ReportException(int id, const char* where) {
  try {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrum: node %d: %s ended by an exception: %s\n", id, where, e.what());
  } catch (...) {
    std::fprintf(stderr, "kestrum: node %d: %s ended by an unknown exception\n", id, where);
  }
}
}  // namespace

CWorkerThread::~CWorkerThread() {
  std::thread t;
  {
    MutexLock lock(mutex_);
    if (created_) {
      // Destroying the node under its running loop would run freed code;
      // stopping here loudly is the only safe answer to that bug.
      std::fprintf(stderr, "kestrum: node %d deleted while its thread runs\n", ReportId());
      std::abort();
    }
    t = std::move(thread_);
  }
  if (t.joinable()) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else {
      t.join();  // the thread is past its last use of this object
    }
  }
}

void CWorkerThread::MarkEnded() {
  MutexLock lock(mutex_);
  ended_ = true;
  endedCv_.notify_all();
}

bool CWorkerThread::WaitForThreadEnd(int timeoutMs) const {
  MutexLock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (created_) {
    if (timeoutMs < 0) {
      lock.Wait(endedCv_);
    } else if (!lock.WaitUntil(endedCv_, deadline)) {
      return !created_;
    }
  }
  return true;
}

bool CWorkerThread::RetireIfEnded() {
  MutexLock lock(mutex_);
  if (created_ || !ended_) return false;
  retired_ = true;
  return true;
}

bool CWorkerThread::IsRetired() const {
  MutexLock lock(mutex_);
  return retired_;
}

bool CWorkerThread::HasThread() const {
  MutexLock lock(mutex_);
  return created_;
}

int CWorkerThread::Resume() {
  MutexLock lock(mutex_);
  if (retired_) return 1;
  ended_ = false;
  if (created_) {
    // A thread past its loop would end without seeing this start.
    if (leaving_) again_ = true;
    return 0;
  }
  // A previous thread has finished its procedure (created_ is cleared as its
  // last step under this lock), so this join returns at once.
  if (thread_.joinable()) thread_.join();
  try {
    thread_ = std::thread([this] { ThreadProc(); });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "kestrum: node %d: cannot create its thread: %s\n", ReportId(), e.what());
    ended_ = true;
    endedCv_.notify_all();
    return 1;
  }
  created_ = true;
  return 0;
}

void CWorkerThread::ThreadProc() {
  for (bool first = true;; first = false) {
    if (!first) {
      try {
        OnRestart();
      } catch (...) {
        ReportException(ReportId(), "its restart");
      }
    }
    try {
      Run();
    } catch (...) {
      ReportException(ReportId(), "its loop");
    }
    {
      MutexLock lock(mutex_);
      leaving_ = true;
    }
    try {
      OnExit();
    } catch (...) {
      ReportException(ReportId(), "its exit");
    }
    MutexLock lock(mutex_);
    leaving_ = false;
    if (again_ && !retired_) {
      again_ = false;
      continue;
    }
    again_ = false;
    created_ = false;
    ended_ = true;
    endedCv_.notify_all();
    return;
  }
}

}  // namespace kestrum
