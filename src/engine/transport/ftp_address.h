#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum {

// An FTP server as an action names it: a host, and the control port when the
// address gives one after a colon ("ftp.example.net:2121", "[::1]:2121").
struct FtpAddress {
  std::string host;
  // 0 when the address names no port: the client's default (21) applies.
  uint16_t port = 0;
};

// Splits `address` into host and port; false with *why set when the port is
// not a number from 1 to 65535. A bare IPv6 address (more than one colon,
// no brackets) is all host.
bool ParseFtpAddress(std::string_view address, FtpAddress* out, std::string* why);

}  // namespace kestrum
