// fake_pppd: stands in for pppd where the kernel has no PPP. It takes
// pppd's command line as the dial-up connection passes it, reads the peers
// entry named by "call" or "file", and acts as the entry's "fake-" lines say:
//   fake-rundir DIR      where it keeps ppp-LINKNAME.pid (pppd's /var/run)
//   fake-record FILE     appends its arguments, environment, pid and the
//                        password read from the passwordfd descriptor
//   fake-delay-ms N      how long the dial takes
//   fake-connect         then detaches as pppd does with updetach: the
//                        daemon keeps the pid file until SIGTERM
//   fake-exit N          then fails with pppd's exit status N
//   fake-hang            never reports; SIGTERM ends it with status 5
// Like pppd, it writes the pid file once the dial has begun and removes it
// when it ends.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string pid_file;
volatile sig_atomic_t terminated = 0;

void OnTerm(int) { terminated = 1; }

void WritePidFile(pid_t pid) {
  std::string tmp = pid_file + ".tmp";
  std::ofstream out(tmp, std::ios::trunc);
  out << pid << "\nppp0\n";
  out.close();
  std::rename(tmp.c_str(), pid_file.c_str());
}

// Sleeps `ms`, or for ever when negative; false when SIGTERM came first.
bool Wait(long ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  while (!terminated) {
    if (ms >= 0 && std::chrono::steady_clock::now() >= end) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int Fail(int status) {
  if (!pid_file.empty()) unlink(pid_file.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Descriptors above the password's must have been closed: look before
  // opening any of our own.
  std::vector<int> open_fds;
  for (int fd = 4; fd < 64; ++fd)
    if (fcntl(fd, F_GETFD) >= 0) open_fds.push_back(fd);
  std::string options, linkname, password_fd;
  for (int i = 1; i + 1 < argc; ++i) {
    std::string a = argv[i];
    if (a == "call") options = std::string("/etc/ppp/peers/") + argv[i + 1];
    if (a == "file") options = argv[i + 1];
    if (a == "linkname") linkname = argv[i + 1];
    if (a == "passwordfd") password_fd = argv[i + 1];
  }
  std::ifstream in(options);
  if (!in) return 2;  // pppd: "Can't open options file"
  std::string rundir = "/var/run", record;
  long delay = 0;
  int exit_status = -1;
  bool connect = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("fake-rundir ", 0) == 0) rundir = line.substr(12);
    if (line.rfind("fake-record ", 0) == 0) record = line.substr(12);
    if (line.rfind("fake-delay-ms ", 0) == 0) delay = std::atol(line.c_str() + 14);
    if (line.rfind("fake-exit ", 0) == 0) exit_status = std::atoi(line.c_str() + 10);
    if (line == "fake-connect") connect = true;
  }
  std::string password = "(none)";
  if (!password_fd.empty()) {
    password.clear();
    char buffer[512];
    ssize_t n;
    while ((n = read(std::atoi(password_fd.c_str()), buffer, sizeof buffer)) > 0) password.append(buffer, n);
  }
  if (!record.empty()) {
    std::ofstream out(record, std::ios::app);
    out << "run " << getpid() << "\n";
    for (int i = 0; i < argc; ++i) out << "arg " << argv[i] << "\n";
    for (char** e = environ; *e; ++e) out << "env " << *e << "\n";
    out << "password " << password << "\n";
    for (int fd : open_fds) out << "open-fd " << fd << "\n";
  }
  signal(SIGTERM, OnTerm);
  if (linkname.empty()) return 2;
  pid_file = rundir + "/ppp-" + linkname + ".pid";
  WritePidFile(getpid());
  if (!Wait(connect || exit_status >= 0 ? delay : -1)) return Fail(5);
  if (!connect) return Fail(exit_status);

  // updetach: the parent names the daemon in the pid file, then exits 0.
  int ready[2];
  if (pipe(ready) != 0) return Fail(1);
  pid_t daemon = fork();
  if (daemon < 0) return Fail(1);
  if (daemon > 0) {
    WritePidFile(daemon);
    close(ready[0]);
    close(ready[1]);
    return 0;
  }
  setsid();
  close(ready[1]);
  char c;
  (void)!read(ready[0], &c, 1);  // until the parent is gone
  close(ready[0]);
  Wait(-1);
  unlink(pid_file.c_str());
  return 5;
}
