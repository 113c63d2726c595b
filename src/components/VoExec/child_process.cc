#include "components/VoExec/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/com/thread_stop_slot.h"

extern char** environ;

namespace kestrum {

namespace {

void Reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The program is left running: a thread waits for its end. The library is
// linked never to be unloaded, so the thread's code stays.
void ReapLater(pid_t pid) {
  try {
    std::thread(Reap, pid).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the program stays a zombie once it ends, which
    // is the lesser harm than blocking the caller until it does.
  }
}

std::string WorkingDirectory() {
  std::string dir(4096, '\0');
  while (getcwd(dir.data(), dir.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    dir.resize(dir.size() * 2);
  }
  dir.resize(dir.find('\0'));
  return dir;
}

// Spawn file actions and attributes, destroyed with their owner.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::exchange(other.pidfd_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Release();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() { Release(); }

void ChildProcess::Release() {
  if (pid_ > 0) ReapLater(pid_);
  if (pidfd_ >= 0) close(pidfd_);
  pid_ = -1;
  pidfd_ = -1;
}

bool ChildProcess::WaitForExit(int timeoutMs) {
  if (pid_ <= 0) return true;
  if (WaitForStopOr(pidfd_, POLLIN, timeoutMs) != StopWait::kReady) return false;
  Reap(pid_);
  pid_ = -1;
  return true;
}

Result<ChildProcess> StartProgram(const ProgramStart& start) {
  std::string program = start.program;
  if (program.empty()) return Status::Error("No program is named", ENOENT);
  const bool named = program.find('/') == std::string::npos;
  // The program is found from the caller's directory, not from the
  // program's own working directory, which is set before it runs.
  if (program[0] != '/' && !(named && start.searchPath)) program = WorkingDirectory() + "/" + program;

  SpawnSetup setup;
  int rc = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0 && !start.workingDir.empty())
    rc = posix_spawn_file_actions_addchdir_np(&setup.actions, start.workingDir.c_str());
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attributes, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attributes, &all);
  if (rc == 0) rc = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc != 0) return Status::FromErrno("Cannot prepare the start of " + program, rc);

  std::vector<char*> argv;
  for (const std::string& word : start.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  rc = start.searchPath && named
           ? posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ)
           : posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (rc != 0) {
    std::string where = start.workingDir.empty() ? "" : " in " + start.workingDir;
    return Status::FromErrno("Cannot start " + program + where, rc);
  }
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    const int err = errno;
    ReapLater(pid);
    return Status::FromErrno("Cannot watch the started program " + program, err);
  }
  return ChildProcess(pid, pidfd);
}

}  // namespace kestrum
