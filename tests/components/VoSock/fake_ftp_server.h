#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrum::test {

// One scripted conversation with the FTP client, run on the server's thread.
class FakeFtpSession final {
 public:
  FakeFtpSession(int control, std::vector<std::string>* lines, std::mutex* mu);
  ~FakeFtpSession();

  // Sends raw bytes on the control connection.
  void Send(std::string_view bytes);
  void Pause(int ms);
  // Reads one command line (without its LF); "" when the client closed.
  std::string ReadLine();
  // Reads a command line and checks that it is `line`.
  void Expect(std::string_view line);
  // The usual greeting and anonymous login.
  void Login();
  // Answers the next command (PASV) with a data port of its own.
  void Passive();
  // Accepts the client's data connection.
  void AcceptData();
  void SendData(std::string_view bytes);
  // Sends on the control or data connection; false, without a test
  // failure, once the client is gone.
  bool TrySend(std::string_view bytes);
  bool TrySendData(std::string_view bytes);
  // Reads the data connection to its end.
  std::string ReadData();
  // Closes the data connection; `reset` aborts it.
  void CloseData(bool reset = false);
  // Closes the control connection.
  void Close();

 private:
  int control_;
  int data_listener_ = -1;
  int data_ = -1;
  std::string pending_;
  std::vector<std::string>* lines_;
  std::mutex* mu_;
};

// A server on 127.0.0.1 that runs `script` for its first client, to make
// the faults a real server does not (split replies, garbage, silence).
class FakeFtpServer final {
 public:
  using Script = std::function<void(FakeFtpSession&)>;
  explicit FakeFtpServer(Script script);
  // Waits for the script to end.
  ~FakeFtpServer();

  uint16_t port() const { return port_; }
  // The command lines received so far.
  std::vector<std::string> Lines();
  // Waits for the script to end.
  void Join();

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::mutex mu_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

}  // namespace kestrum::test
