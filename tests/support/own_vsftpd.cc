/*
 * Runs a vsftpd as a child process on ports picked at run time, from a copy of a given
 * configuration with some settings replaced. Start writes that copy, forks, and polls until the
 * server accepts a connection, ends or takes too long. Stop kills the whole process tree, and the
 * log can still be read afterwards. pid_ is positive only while there is a child to stop and reap,
 * so a second Start needs a Stop before it.
 */
#include "support/own_vsftpd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace kestrum::test {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// A loopback port nobody listens on now.
int FreePort() {
  // Binding to port 0 makes the kernel choose a port, which getsockname then reads back. The port
  // is held only until close, so another process may take it before the server does. The answer is
  // 0 when no port was found.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// The probe is a real connection, so the server sees a client that leaves without sending
// anything.
bool Listens(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(port);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// The processes below `root`: vsftpd puts each session into a session of
// its own, so they are ended by id.
std::vector<pid_t> Descendants(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    // For "812 (vsftpd) S 790 ..." the rest begins at "S 790", and 812 is filed under parent 790.
    // The last ')' is used because a process name may contain one.
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t ppid;
    if (rest >> state >> ppid) children[ppid].push_back(std::stoi(line));
  }
  std::vector<pid_t> out, pending{root};
  // Walks the tree from `root` down; `root` itself is not in the answer, so the caller has to end
  // it separately.
  while (!pending.empty()) {
    pid_t parent = pending.back();
    pending.pop_back();
    for (pid_t c : children[parent]) {
      out.push_back(c);
      pending.push_back(c);
    }
  }
  return out;
}

}  // namespace

OwnVsftpd::~OwnVsftpd() { Stop(); }

std::string OwnVsftpd::Start(const std::string& configPath, const std::string& extraLines) {
  std::ifstream in(configPath);
  std::string config((std::istreambuf_iterator<char>(in)), {});
  if (config.empty()) return "cannot read the FTP server configuration " + configPath;
  port_ = FreePort();
  // The passive ports run up to port_ + 40, so the bound of 65000 keeps them all below 65536.
  if (port_ == 0 || port_ > 65000) return "no free port for a vsftpd of the test's own";
  const std::map<std::string, std::string> own = {
      {"listen_port", std::to_string(port_)},
      {"pasv_min_port", std::to_string(port_ + 1)},
      {"pasv_max_port", std::to_string(port_ + 40)},
      {"xferlog_enable", "YES"},
      {"vsftpd_log_file", dir_.File("log")},
  };
  std::istringstream lines(config);
  config.clear();
  for (std::string line; std::getline(lines, line);) {
    // The key is the text before '='. With port_ 40000 a line "listen_port=21" becomes
    // "listen_port=40000"; a setting the configuration lacks is not added.
    auto it = own.find(line.substr(0, line.find('=')));
    config += (it == own.end() ? line : it->first + "=" + it->second) + "\n";
  }
  config += extraLines;
  const std::string conf = dir_.File("vsftpd.conf");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // fork.
  std::ofstream(conf) << config;
  // The child of a threaded test program only execs: another thread may
  // have held the allocator's lock at the fork, so it must not allocate.
  pid_ = fork();
  if (pid_ == 0) {
    execl("/usr/sbin/vsftpd", "vsftpd", conf.c_str(), nullptr);
    // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied from
    // the test program.
    _exit(127);
  }
  for (int i = 0; i < 200; ++i) {
    int status;
    // Checked before the port, because a stranger listening there could answer for a server that
    // has ended. The child is reaped here, so pid_ is reset and Stop cannot signal a reused id.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return "vsftpd ended at once (port " + std::to_string(port_) + " taken?)";
    }
    if (Listens(port_)) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  Stop();
  return "vsftpd does not listen on port " + std::to_string(port_);
}

void OwnVsftpd::Stop() {
  if (pid_ <= 0) return;
  // The tree is read while the server still lives: once it dies, its sessions get another parent
  // and could not be found from pid_.
  for (pid_t p : Descendants(pid_)) kill(p, SIGKILL);
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string OwnVsftpd::Log() const {
  std::ifstream in(dir_.File("log"));
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> OwnVsftpd::Commands() const {
  std::vector<std::string> commands;
  std::istringstream lines(Log());
  for (std::string line; std::getline(lines, line);) {
    // ... FTP command: Client "127.0.0.1", "STOR kst01M.01M_"
    size_t at = line.find("FTP command: Client \"");
    if (at == std::string::npos) continue;
    at = line.find("\", \"", at);
    // `at` is the start of the four characters between address and command. Of the size - at
    // characters from there, those four and the closing quote are dropped, hence the 5.
    if (at != std::string::npos && line.back() == '"') commands.push_back(line.substr(at + 4, line.size() - at - 5));
  }
  return commands;
}

}  // namespace kestrum::test
