#pragma once

#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/mutex.h"

namespace kestrum {

// Owns the thread that runs a node's loop. No thread exists until the first
// Resume; a thread that ended is replaced by a new one at the next Resume.
// The object must not be destroyed while its thread runs: owners wait with
// WaitForThreadEnd first.
class CWorkerThread {
 public:
  CWorkerThread() = default;
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;
  virtual ~CWorkerThread();

  // True when no thread runs the loop: before the first Resume and after the
  // thread procedure finished (or after MarkEnded).
  bool IsEnded() const { return ended_.load(); }
  // Counts the thread as ended whether or not it runs; for the member
  // services, whose entries the stop-all removes while they run.
  void MarkEnded();
  // Waits at most `timeoutMs` (negative: no limit) until no thread runs the
  // loop any more (MarkEnded does not count); true when none runs.
  bool WaitForThreadEnd(int timeoutMs) const;
  // When the thread has ended, makes sure it never runs again (Resume then
  // refuses) and answers true. The terminator retires a node before it
  // deletes it, so nobody holding the node restarts it meanwhile.
  bool RetireIfEnded();
  bool IsRetired() const;
  // True while a thread exists that has not finished its procedure.
  bool HasThread() const;

 protected:
  // The loop; runs on the thread. Base: nothing.
  virtual int Run() { return 0; }
  // Runs on the thread after Run returned. Base: nothing.
  virtual void OnExit() {}
  // Runs on the thread before Run runs again because a Resume came after the
  // loop had returned. Base: nothing.
  virtual void OnRestart() {}
  // Creates the thread unless one exists, and counts the thread as running.
  // A thread past its loop runs the loop again instead of ending.
  // Answers 0, or 1 when the object is retired or no thread could be made.
  int Resume();
  // Names the node in reports of exceptions that end its thread.
  virtual int ReportId() const { return 0; }

 private:
  void ThreadProc();

  mutable Mutex mutex_;
  mutable std::condition_variable endedCv_;
  // A thread exists that has not finished its procedure.
  bool created_ GUARDED_BY(mutex_) = false;
  bool retired_ GUARDED_BY(mutex_) = false;
  // The thread's Run has returned; it is in its last steps.
  bool leaving_ GUARDED_BY(mutex_) = false;
  // A Resume came while the thread was leaving: it runs the loop again.
  bool again_ GUARDED_BY(mutex_) = false;
  std::atomic<bool> ended_{true};
  std::thread thread_ GUARDED_BY(mutex_);
};

}  // namespace kestrum
