#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kestrum::test {

// A vsftpd of a test's own, made from the configuration of the tests' shared
// server (KESTRUM_TEST_FTP_CONFIG): same directories, its own control and
// passive ports and its own log file, plus the lines the test adds (such as
// "log_ftp_protocol=YES" to see every command). Stopped with its sessions
// when the object goes.
class OwnVsftpd final {
 public:
  OwnVsftpd() = default;
  ~OwnVsftpd();
  OwnVsftpd(const OwnVsftpd&) = delete;
  OwnVsftpd& operator=(const OwnVsftpd&) = delete;

  // Starts the server from `configPath` with `extraLines` appended; answers
  // "" once it listens, else why it did not start.
  std::string Start(const std::string& configPath, const std::string& extraLines);
  // Ends the server and every session process below it.
  void Stop();

  int port() const { return port_; }
  // The server's log so far.
  std::string Log() const;
  // The commands clients sent so far, in order, as the log shows them when
  // the server was started with "log_ftp_protocol=YES".
  std::vector<std::string> Commands() const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kestrum::test
