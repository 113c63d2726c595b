/*
 * Runs a TCP connection on a non-blocking descriptor: Wait sleeps in slices until the descriptor
 * is ready or a limit ends the wait. Running out of quiet time is an ordinary result, false from
 * Wait, which its callers turn into their own answers; a passed deadline, a stop request and a
 * failed wait leave as exceptions. Both OpenConnection forms close an earlier connection first and
 * then connect through TryConnect.
 */
#include "components/VoSock/tcp_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include "components/VoSock/call_limits.h"

#include "components/VoSock/exp_socket.h"
#include "platform/com/thread_stop_slot.h"
#include "platform/status.h"

namespace kestrum {
namespace {

void SetPort(sockaddr_storage* address, uint16_t port) {
  if (address->ss_family == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(address)->sin6_port = htons(port);
  else
    reinterpret_cast<sockaddr_in*>(address)->sin_port = htons(port);
}

socklen_t LengthOf(const sockaddr_storage& address) {
  return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

}  // namespace

bool CTcpSocket::Wait(short events) {
  using Clock = std::chrono::steady_clock;
  // Fixed once per wait, so waking early does not prolong it. With 3000 ms of the call left the
  // slice is 3000, not 10000; the next round finds nothing left and throws instead of reporting a
  // quiet connection.
  const Clock::time_point quiet_end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  for (;;) {
    auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(quiet_end - Clock::now()).count();
    int slice = quiet > 0 ? static_cast<int>(quiet) : 0;
    if (limits_) {
      int left = limits_->MsLeft();
      if (left == 0) throw CExpCutShort(CExpCutShort::Why::kDeadline);
      slice = std::min(slice, left);
    }
    // The job's stop request ends every wait.
    switch (WaitForStopOr(fd_, events, slice)) {
      case StopWait::kReady:
        return true;
      case StopWait::kStopRequested:
        throw CExpCutShort(CExpCutShort::Why::kStop);
      case StopWait::kFailed:
        throw CExpSocket(errno);
      case StopWait::kTimedOut:
        // Slices are whole milliseconds rounded down, so one can end just before quiet_end;
        // another round follows then.
        if (Clock::now() >= quiet_end) return false;
        break;
    }
  }
}

int CTcpSocket::TryConnect(const sockaddr* address, socklen_t length) {
  int fd = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  // Stored before the wait because Wait works on fd_. If Wait throws, the descriptor stays here
  // until the next CloseConnection or the destructor closes it.
  fd_ = fd;
  int err = 0;
  if (connect(fd, address, length) != 0) {
    if (errno != EINPROGRESS) {
      err = errno;
    } else if (!Wait(POLLOUT)) {
      err = ETIMEDOUT;
    } else {
      socklen_t len = sizeof err;
      // Being writable only means that the attempt has ended; SO_ERROR holds its result, 0 when
      // connected.
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    }
  }
  if (err != 0) CloseConnection();
  return err;
}

bool CTcpSocket::OpenConnection(const std::string& host, uint16_t port, std::string* why) {
  CloseConnection();
  host_ = host;
  port_ = port;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) {
    if (why) *why = rc == EAI_SYSTEM ? ErrnoText(errno) : gai_strerror(rc);
    return false;
  }
  // Freed however the loop ends: a failed wait throws out of it.
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> found(list, freeaddrinfo);
  // Each attempt overwrites this value, so when several addresses fail, the error of the last one
  // is thrown.
  int err = ECONNREFUSED;
  for (addrinfo* a = found.get(); a; a = a->ai_next) {
    err = TryConnect(a->ai_addr, a->ai_addrlen);
    if (err == 0) break;
  }
  found.reset();
  if (err != 0) throw CExpSocket(err);
  timed_out_ = false;
  return true;
}

void CTcpSocket::OpenConnection(const sockaddr_storage& address, uint16_t port) {
  CloseConnection();
  port_ = port;
  // The address comes with a port of its own, which is replaced in this copy.
  sockaddr_storage target = address;
  SetPort(&target, port);
  int err = TryConnect(reinterpret_cast<const sockaddr*>(&target), LengthOf(target));
  if (err != 0) throw CExpSocket(err);
  timed_out_ = false;
}

sockaddr_storage CTcpSocket::PeerAddress() const {
  sockaddr_storage address{};
  socklen_t len = sizeof address;
  if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &len) != 0) throw CExpSocket(errno);
  return address;
}

size_t CTcpSocket::ReceiveData(char* buffer, size_t length) {
  if (fd_ < 0) throw CExpSocket(ENOTCONN);
  timed_out_ = false;
  if (!Wait(POLLIN)) {
    timed_out_ = true;
    return 0;
  }
  for (;;) {
    ssize_t n = recv(fd_, buffer, length, 0);
    if (n > 0) return static_cast<size_t>(n);
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Readiness can be gone by the time of the recv; this wait starts a fresh quiet time.
      if (Wait(POLLIN)) continue;
      timed_out_ = true;
      return 0;
    }
    throw CExpSocket(errno);
  }
}

void CTcpSocket::SendData(const char* buffer, size_t length) {
  if (fd_ < 0) throw CExpSocket(ENOTCONN);
  while (length > 0) {
    ssize_t n = send(fd_, buffer, length, MSG_NOSIGNAL);
    if (n > 0) {
      buffer += n;
      length -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throw CExpSocket(errno);
    // Reached when the socket takes no more for now; a partial send has already moved buffer and
    // length on. The wait time starts anew here, so a long send ends in ETIMEDOUT only after 10
    // seconds without room.
    if (!Wait(POLLOUT)) throw CExpSocket(ETIMEDOUT);
  }
}

void CTcpSocket::CloseConnection() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace kestrum
