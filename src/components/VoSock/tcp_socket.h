#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrum {

class CallLimits;

// One TCP connection of the FTP client: the control connection or one data
// connection. Every wait (connect, read, write) is bounded by the wait
// time, by the limits of the running call when it has some, and by the
// calling thread's stop request: a wait that reaches the call's deadline or
// sees the stop throws CExpCutShort.
// Socket failures throw CExpSocket; writing to a connection the peer
// closed throws too and never raises SIGPIPE.
class CTcpSocket final {
 public:
  static constexpr int kWaitMs = 10000;

  // A connection whose waits also answer to `limits` (none: only the wait
  // time and the stop request), which outlive it.
  explicit CTcpSocket(const CallLimits* limits = nullptr) : limits_(limits) {}
  ~CTcpSocket() { CloseConnection(); }
  CTcpSocket(const CTcpSocket&) = delete;
  CTcpSocket& operator=(const CTcpSocket&) = delete;

  // Resolves `host` (safe with other threads resolving at once) and connects
  // to its first address that answers on `port`. Answers false, with the
  // reason in *why, when the host cannot be resolved; throws when no
  // address can be connected.
  bool OpenConnection(const std::string& host, uint16_t port, std::string* why);
  // Connects to `address` (as PeerAddress gives it) on `port`.
  void OpenConnection(const sockaddr_storage& address, uint16_t port);
  // The address of the connected peer.
  sockaddr_storage PeerAddress() const;

  // Waits for data and reads at most `length` bytes of it. Answers the
  // count; 0 sets the end flag: the peer closed the connection, or nothing
  // came within the wait time (then TimedOut() is true).
  size_t ReceiveData(char* buffer, size_t length);
  // Sends all `length` bytes.
  void SendData(const char* buffer, size_t length);
  // Closes the connection; nothing when there is none.
  void CloseConnection();

  bool IsOpen() const { return fd_ >= 0; }
  bool TimedOut() const { return timed_out_; }
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }

 private:
  // Connects a new non-blocking socket to `address` within the wait time;
  // answers 0 or the errno value of the failure.
  int TryConnect(const sockaddr* address, socklen_t length);
  // Waits until the socket is ready for `events`; false after the wait time.
  bool Wait(short events);

  int fd_ = -1;
  const CallLimits* limits_ = nullptr;
  std::string host_;
  uint16_t port_ = 0;
  bool timed_out_ = false;
};

}  // namespace kestrum
