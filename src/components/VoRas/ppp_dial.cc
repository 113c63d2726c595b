#include "components/VoRas/ppp_dial.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "components/VoRas/ppp_link.h"

extern char** environ;

namespace kestrum {
namespace {

// How long pppd may take to end its dial after SIGTERM before it is killed.
constexpr int kEndGraceMs = 5000;

// Closes a descriptor when it goes.
class OwnedFd final {
 public:
  OwnedFd() = default;
  ~OwnedFd() { Reset(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int* slot() { return &fd_; }
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A pipe whose read end holds `secret` and then end-of-file: the passwordfd
// plugin reads to the end. The secret fits the pipe's buffer, so the write
// never blocks.
bool SecretPipe(const std::string& secret, OwnedFd* read_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  *read_end->slot() = fds[0];
  size_t done = 0;
  while (done < secret.size()) {
    ssize_t n = write(fds[1], secret.data() + done, secret.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fds[1]);
  return done == secret.size();
}

// Starts pppd with `args`: no shell, standard descriptors on /dev/null, the
// password pipe (if any) at kPasswordFd, every other descriptor closed and
// every signal at its default. 0 or the error number.
int Spawn(const std::vector<std::string>& args, int password_fd, pid_t* child) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return ENOMEM;
  }
  int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (rc == 0 && password_fd >= 0)
    rc = posix_spawn_file_actions_adddup2(&actions, password_fd, kPasswordFd);
  if (rc == 0)
    rc = posix_spawn_file_actions_addclosefrom_np(&actions, password_fd >= 0 ? kPasswordFd + 1 : 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
  if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc == 0) rc = posix_spawn(child, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

int Reap(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Ends the pppd this dial started and reaps it. Should it have detached
// with the link up in the meantime, the link it left is ended too: the pppd
// named by the link's pid file, provided it started after this dial's.
void EndDial(const PppSettings& settings, const std::string& entry, const PidFd& process,
             unsigned long long started) {
  const pid_t child = process.pid();
  process.Signal(SIGTERM);
  if (!process.WaitEnded(kEndGraceMs)) process.Signal(SIGKILL);
  int status = Reap(child);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
  PidFd daemon = FindLink(settings, entry);
  if (!daemon.valid() || started == 0 || ProcessStartTime(daemon.pid()) < started) return;
  daemon.Signal(SIGTERM);
  daemon.WaitEnded(kEndGraceMs);
}

}  // namespace

std::vector<std::string> PppdArguments(const PppSettings& settings, const DialRequest& request) {
  std::vector<std::string> args{settings.pppd_path};
  // "call" reads only pppd's own peers directory; another one is named whole.
  if (settings.peers_dir == "/etc/ppp/peers" || settings.peers_dir == "/etc/ppp/peers/")
    args.insert(args.end(), {"call", request.entry});
  else
    args.insert(args.end(), {"file", settings.peers_dir + "/" + request.entry});
  args.insert(args.end(), {"linkname", request.entry, "updetach"});
  if (!request.user.empty()) args.insert(args.end(), {"user", request.user});
  if (!request.password.empty())
    args.insert(args.end(),
                {"plugin", "passwordfd.so", "passwordfd", std::to_string(kPasswordFd)});
  return args;
}

DialOutcome OutcomeOfExit(int wait_status) {
  if (!WIFEXITED(wait_status)) return DialOutcome::kDisconnected;
  switch (WEXITSTATUS(wait_status)) {
    case 0: return DialOutcome::kConnected;  // detached with the link up
    case 1:   // fatal error
    case 2:   // options refused (a missing peers entry among them)
    case 3:   // not allowed to run
    case 4:   // no PPP in the kernel
    case 9:   // the pty program could not be run
      return DialOutcome::kNotStarted;
    case 5:   // ended by a signal
    case 12:  // idle time-out
    case 13:  // connect time limit
    case 14:  // callback arranged: the call ended
    case 15:  // peer stopped answering echo requests
    case 16:  // modem hung up
      return DialOutcome::kDisconnected;
    default:  // lock, port, connect script, negotiation, authentication...
      return DialOutcome::kError;
  }
}

DialOutcome RunDial(const PppSettings& settings, const DialRequest& request, int timeout_ms,
                    std::span<const int> wake_fds, PidFd* link) {
  link->Reset();
  OwnedFd secret;
  if (!request.password.empty() && !SecretPipe(request.password, &secret))
    return DialOutcome::kNotStarted;
  pid_t child = 0;
  if (Spawn(PppdArguments(settings, request), secret.get(), &child) != 0)
    return DialOutcome::kNotStarted;
  secret.Reset();
  PidFd process = PidFd::Open(child);
  if (!process.valid()) {
    // Our own child, not reaped yet: its pid cannot have been reused.
    kill(child, SIGKILL);
    Reap(child);
    return DialOutcome::kNotStarted;
  }
  const unsigned long long started = ProcessStartTime(child);

  std::vector<pollfd> fds{{process.fd(), POLLIN, 0}};
  for (int fd : wake_fds)
    if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  DialOutcome outcome = DialOutcome::kTimedOut;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    int n = poll(fds.data(), fds.size(), left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // time-out (or a poll that cannot wait: as one)
    // pppd's own report counts before a cancel that came at the same time.
    if (fds[0].revents != 0) {
      outcome = OutcomeOfExit(Reap(child));
      if (outcome != DialOutcome::kConnected) return outcome;
      *link = FindLink(settings, request.entry);
      return link->valid() ? DialOutcome::kConnected : DialOutcome::kDisconnected;
    }
    outcome = DialOutcome::kCancelled;
    break;
  }
  EndDial(settings, request.entry, process, started);
  return outcome;
}

}  // namespace kestrum
