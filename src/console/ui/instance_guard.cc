/*
 * Makes sure one console runs per user and lets a second start bring the first one forward.
 * GuardSingleInstance settles the role: the lock's holder opens a listening socket, while a later
 * start connects to it and waits for a short reply. The first console must then call Listen, which
 * starts a timer that accepts waiting connections on the event loop, so no extra thread is needed.
 * Both sides derive the lock and socket paths from the same runtime directory.
 */
#include "console/ui/instance_guard.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kestrum::console {
namespace {

constexpr const char* kSocketName = "kestrum-console.sock";
constexpr int kPollMs = 200;

Result<sockaddr_un> SocketAddress(const std::string& dir) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = dir + "/" + kSocketName;
  // The path must leave room for its terminating zero. With Linux's 108-byte sun_path, 107 bytes
  // fit; the slash and socket name take 21, so the directory may have at most 86.
  if (path.size() >= sizeof addr.sun_path) {
    return Status::Error("The runtime directory \"" + dir + "\" is too long for the console's socket.");
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

std::string UserName() {
  const char* user = std::getenv("USER");
  return (user != nullptr && *user != '\0') ? user : std::to_string(getuid());
}

}  // namespace

class InstanceGuard::PollTimer final : public wxTimer {
 public:
  explicit PollTimer(InstanceGuard& guard) : guard_(guard) {}
  void Notify() override { guard_.Poll(); }

 private:
  InstanceGuard& guard_;
};

InstanceGuard::InstanceGuard() = default;

InstanceGuard::~InstanceGuard() {
  // The timer stops before the descriptor it polls is closed. The lock is a member and outlives
  // this body, so the socket file is removed while the lock is still held and cannot be a
  // successor's.
  if (timer_) timer_->Stop();
  if (listenFd_ >= 0) {
    close(listenFd_);
    if (Result<sockaddr_un> addr = SocketAddress(dir_); addr.ok()) unlink(addr->sun_path);
  }
}

Result<std::string> InstanceGuard::RuntimeDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative or empty value is passed over in favour of the directory under /tmp.
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime);
  // A directory of our own, refused when someone else made it.
  const std::string dir = "/tmp/kestrum-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Status::FromErrno("Cannot make " + dir, errno);
  struct stat st;
  // lstat does not follow a symbolic link, so a link fails the directory test even when it points
  // to a suitable directory. Any group or other permission bit is refused too: 0750 & 077 leaves
  // 050.
  if (lstat(dir.c_str(), &st) != 0) return Status::FromErrno("Cannot read " + dir, errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    return Status::Error("The directory \"" + dir +
                         "\" is not this user's own (mode 0700); set XDG_RUNTIME_DIR or remove it.");
  }
  return dir;
}

Result<InstanceGuard::Outcome> InstanceGuard::GuardSingleInstance() {
  Result<std::string> dir = RuntimeDirectory();
  if (!dir.ok()) return dir.status();
  dir_ = *dir;
  checker_ = std::make_unique<wxSingleInstanceChecker>();
  if (!checker_->Create("kestrum-console-" + UserName() + ".lock", wxString::FromUTF8(dir_))) {
    return Status::Error("Cannot make the console's lock in \"" + dir_ + "\".");
  }
  if (checker_->IsAnotherRunning()) {
    // The checker is dropped because this process does not hold the lock; the other console does.
    checker_.reset();
    return AskOtherToRaise() ? Outcome::kRaisedOther : Outcome::kOtherNoAnswer;
  }
  Result<sockaddr_un> addr = SocketAddress(dir_);
  if (!addr.ok()) return addr.status();
  // We hold the lock: a socket file left by a console that died is stale.
  unlink(addr->sun_path);
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return Status::FromErrno("Cannot make the console's socket", errno);
  // The socket file gets its permissions from the umask at bind, so group and others are shut out
  // from the moment it exists. The old mask is restored straight afterwards because it applies to
  // the whole process.
  const mode_t old = umask(077);
  const int bound = bind(listenFd_, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
  umask(old);
  if (bound != 0 || listen(listenFd_, 4) != 0) {
    // errno is saved first, since close may overwrite it.
    const int err = errno;
    close(listenFd_);
    listenFd_ = -1;
    return Status::FromErrno(std::string("Cannot listen on ") + addr->sun_path, err);
  }
  return Outcome::kFirst;
}

void InstanceGuard::Listen(std::function<void()> onRaise) {
  onRaise_ = std::move(onRaise);
  if (listenFd_ < 0) return;
  timer_ = std::make_unique<PollTimer>(*this);
  timer_->Start(kPollMs);
}

void InstanceGuard::Poll() {
  for (;;) {
    // The listening socket is non-blocking, so accept4 fails at once when nobody waits. That ends
    // the loop after every queued request has been served in one tick.
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Only a start by the same user may raise the window.
    ucred peer{};
    socklen_t len = sizeof peer;
    const bool sameUser = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == getuid();
    if (sameUser) {
      const char reply[] = "ok\n";
      (void)!send(fd, reply, sizeof reply - 1, MSG_NOSIGNAL);
      if (onRaise_) onRaise_();
    }
    close(fd);
  }
}

bool InstanceGuard::AskOtherToRaise() {
  Result<sockaddr_un> addr = SocketAddress(dir_);
  if (!addr.ok()) return false;
  // The other console may hold the lock a moment before it listens.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0) {
      // Connecting succeeds as soon as the request is queued, before the other console accepts it,
      // so only received bytes count as an answer. The wait is up to 5 seconds, on top of the time
      // spent connecting.
      pollfd p{fd, POLLIN, 0};
      char answer[8];
      const bool answered = poll(&p, 1, 5000) == 1 && recv(fd, answer, sizeof answer, 0) > 0;
      close(fd);
      return answered;
    }
    close(fd);
    // Each failed attempt closes its socket and retries with a new one after a pause, until the
    // deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace kestrum::console
