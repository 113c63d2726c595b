/*
 * Plays one scripted FTP conversation over loopback sockets on a thread of its own. The server
 * listens in its constructor, the thread accepts one client, and the script drives a session that
 * owns the control and data sockets. Received commands go into a list owned by the server and
 * shared under its mutex, so a test can read it while the script runs. For a transfer, a script
 * calls Passive, then AcceptData, then moves bytes and closes the data side.
 */
#include "fake_ftp_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <stdexcept>

namespace kestrum::test {
namespace {

// No step of a script waits longer than this for the client.
constexpr int kTimeoutSeconds = 30;

void SetTimeout(int fd) {
  timeval tv{kTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int Listen(uint16_t* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  // The port stays 0, so the system picks a free one, and getsockname reads it back.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0)
    throw std::runtime_error("fake FTP server cannot listen");
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  // On Linux the receive timeout also limits accept, so a client that never connects can't hang
  // the thread and the Join that waits for it.
  SetTimeout(fd);
  return fd;
}

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished client
    // into an error return, where SIGPIPE would end the test process.
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      ADD_FAILURE() << "fake FTP server: send failed: " << std::strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool TrySendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

FakeFtpSession::FakeFtpSession(int control, std::vector<std::string>* lines, std::mutex* mu)
    : control_(control), lines_(lines), mu_(mu) {}

FakeFtpSession::~FakeFtpSession() {
  CloseData();
  if (data_listener_ >= 0) close(data_listener_);
  Close();
}

void FakeFtpSession::Send(std::string_view bytes) { SendAll(control_, bytes); }

void FakeFtpSession::Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Bytes after the LF wait in pending_: "NOOP\nQU" gives "NOOP" and keeps "QU" for the next call.
// Only the LF is cut, so a CR would stay in the line and fail Expect. A timeout also gives "", and
// an unfinished line is not logged.
std::string FakeFtpSession::ReadLine() {
  for (;;) {
    size_t lf = pending_.find('\n');
    if (lf != std::string::npos) {
      std::string line = pending_.substr(0, lf);
      pending_.erase(0, lf + 1);
      std::lock_guard<std::mutex> lock(*mu_);
      lines_->push_back(line);
      return line;
    }
    char buf[512];
    ssize_t n = control_ >= 0 ? recv(control_, buf, sizeof buf, 0) : 0;
    if (n <= 0) return std::string();
    pending_.append(buf, static_cast<size_t>(n));
  }
}

void FakeFtpSession::Expect(std::string_view line) { EXPECT_EQ(ReadLine(), line); }

void FakeFtpSession::Login() {
  Send("220 fake ready\r\n");
  Expect("USER anonymous");
  Send("331 Please specify the password.\r\n");
  Expect("PASS guest");
  Send("230 Login successful.\r\n");
}

void FakeFtpSession::Passive() {
  Expect("PASV");
  uint16_t port = 0;
  // Listening starts before the reply is sent, so the client can connect at once. The port goes
  // out as two bytes: 5001 becomes 19,137, as 19 * 256 + 137 = 5001.
  data_listener_ = Listen(&port);
  Send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
       std::to_string(port % 256) + ").\r\n");
}

void FakeFtpSession::AcceptData() {
  data_ = accept4(data_listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (data_ < 0) ADD_FAILURE() << "fake FTP server: no data connection";
  SetTimeout(data_);
}

void FakeFtpSession::SendData(std::string_view bytes) { SendAll(data_, bytes); }

bool FakeFtpSession::TrySend(std::string_view bytes) { return TrySendAll(control_, bytes); }

bool FakeFtpSession::TrySendData(std::string_view bytes) { return TrySendAll(data_, bytes); }

std::string FakeFtpSession::ReadData() {
  std::string all;
  char buf[4096];
  ssize_t n;
  while ((n = recv(data_, buf, sizeof buf, 0)) > 0) all.append(buf, static_cast<size_t>(n));
  return all;
}

void FakeFtpSession::CloseData(bool reset) {
  if (data_ < 0) return;
  if (reset) {
    // Lingering for zero seconds makes close send a reset, so the client sees an error and not a
    // normal end of data.
    linger l{1, 0};
    setsockopt(data_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  close(data_);
  data_ = -1;
}

void FakeFtpSession::Close() {
  if (control_ >= 0) close(control_);
  control_ = -1;
}

FakeFtpServer::FakeFtpServer(Script script) {
  listener_ = Listen(&port_);
  thread_ = std::thread([this, script = std::move(script)] {
    int control = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (control < 0) {
      ADD_FAILURE() << "fake FTP server: the client never connected";
      return;
    }
    SetTimeout(control);
    FakeFtpSession session(control, &lines_, &mu_);
    script(session);
  });
}

FakeFtpServer::~FakeFtpServer() {
  // The thread uses the listener and the members, so it must end before they go.
  Join();
  close(listener_);
}

void FakeFtpServer::Join() {
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> FakeFtpServer::Lines() {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

}  // namespace kestrum::test
