/*
 * Finds where the host ends first and checks the port text afterwards, so a refused port still
 * leaves the host in *out, with port 0.
 */
#include "engine/transport/ftp_address.h"

#include <charconv>

namespace kestrum {

bool ParseFtpAddress(std::string_view address, FtpAddress* out, std::string* why) {
  *out = FtpAddress();
  std::string_view host = address, port;
  bool hasPort = false;
  size_t close = address.find(']');
  // Brackets count only when the address ends or a colon follows them: "[::1]:2121" gives "::1"
  // and "2121", while "[::1]x" stays whole as the host.
  if (!address.empty() && address.front() == '[' && close != std::string_view::npos &&
      (close + 1 == address.size() || address[close + 1] == ':')) {
    host = address.substr(1, close - 1);
    hasPort = close + 1 < address.size();
    if (hasPort) port = address.substr(close + 2);
  } else {
    size_t colon = address.find(':');
    // Two colons or more: an IPv6 address without a port.
    if (colon != std::string_view::npos && address.find(':', colon + 1) == std::string_view::npos) {
      host = address.substr(0, colon);
      port = address.substr(colon + 1);
      hasPort = true;
    }
  }
  out->host = host;
  if (!hasPort) return true;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first non-digit, so comparing end refuses "21x"; "host:" is refused
  // for its empty port.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 ||
      value > 65535) {
    *why = "the port after the colon must be a number from 1 to 65535";
    return false;
  }
  out->port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace kestrum
