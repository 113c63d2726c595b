#pragma once

namespace kestrum {

// The calling thread's stop request, as components see it. The engine hands
// each job's stop signal (a descriptor that is readable once the job has
// been asked to stop) to the thread that runs the job's actions; a component
// that blocks (a program's wait, a pause, a dial) waits on it beside its own
// descriptors and gives up when it becomes readable. The slot lives in the
// same small shared library as the error slot, so a component library and
// the program that calls it see the same one.

// Sets the calling thread's stop descriptor (-1: none) and answers the one
// it replaces. The descriptor is only polled, never read or closed.
int SetThreadStopFd(int fd);
// The calling thread's stop descriptor, -1 when none was set.
int ThreadStopFd();

// True when the calling thread's job has been asked to stop; false when the
// thread has no stop descriptor.
bool ThreadStopRequested();

// What WaitForStopOr saw first.
enum class StopWait {
  kReady,          // `fd` became ready for `events`
  kStopRequested,  // the calling thread's job was asked to stop
  kTimedOut,       // the time ran out
  kFailed,         // poll failed; errno tells why
};

// Waits at most `timeoutMs` milliseconds (negative: no limit) until `fd`
// (-1: none, a pure pause) is ready for the poll `events`, or the calling
// thread's job is asked to stop. A stop request that is already pending
// answers kStopRequested at once, before `fd` is looked at. Signals do not
// end the wait early.
StopWait WaitForStopOr(int fd, short events, int timeoutMs);

// Sets the calling thread's stop descriptor for its lifetime and puts the
// one it replaced back afterwards.
class ThreadStopScope final {
 public:
  explicit ThreadStopScope(int fd) : previous_(SetThreadStopFd(fd)) {}
  ~ThreadStopScope() { SetThreadStopFd(previous_); }
  ThreadStopScope(const ThreadStopScope&) = delete;
  ThreadStopScope& operator=(const ThreadStopScope&) = delete;

 private:
  int previous_;
};

}  // namespace kestrum
