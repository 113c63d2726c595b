#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/status.h"

namespace kestrum {

// What to start: a program, its arguments and its working directory.
struct ProgramStart {
  // A path; a relative one is taken from the caller's working directory. A
  // bare name (no "/") is looked up in PATH when `searchPath` is set.
  std::string program;
  bool searchPath = false;
  // The argument vector, its first word included.
  std::vector<std::string> argv;
  // The program's working directory; empty: the caller's.
  std::string workingDir;
};

// A program started by StartProgram, watched through a pidfd. A program
// that has not ended when its object goes is left running and reaped by a
// thread of its own once it ends, so it never stays a zombie.
class ChildProcess final {
 public:
  ChildProcess() = default;
  ChildProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // Waits at most `timeoutMs` (negative: no limit) for the program to end,
  // and reaps it when it did. The calling thread's stop request ends the
  // wait early. Answers true when the program has ended.
  bool WaitForExit(int timeoutMs);

 private:
  void Release();

  pid_t pid_ = -1;
  int pidfd_ = -1;
};

// Starts `start` with the caller's environment, standard input from
// /dev/null, standard output and error inherited, no other descriptor, and
// default signal handling. Fails, saying why, when the program cannot be
// run (missing, not executable, bad working directory).
Result<ChildProcess> StartProgram(const ProgramStart& start);

}  // namespace kestrum
