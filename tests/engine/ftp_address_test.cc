/*
 * Runs a table of address strings through ParseFtpAddress, checking host and port where it accepts
 * and the one shared error text where it refuses.
 */
#include "engine/transport/ftp_address.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(FtpAddress, SplitsHostAndPort) {
  struct Case {
    const char* address;
    const char* host;
    // 0 means no port was given: "fe80::1:21" has several colons and no brackets, so all of it is
    // host, while an explicit "host:0" is refused.
    int port;  // -1: refused
  } cases[] = {
      {"ftp.example.net", "ftp.example.net", 0},
      {"127.0.0.1:2121", "127.0.0.1", 2121},
      {"[::1]:2121", "::1", 2121},
      {"[::1]", "::1", 0},
      {"::1", "::1", 0},
      {"fe80::1:21", "fe80::1:21", 0},
      {"", "", 0},
      {"host:65535", "host", 65535},
      {"host:", nullptr, -1},
      {"host:0", nullptr, -1},
      {"host:65536", nullptr, -1},
      {"host:21x", nullptr, -1},
      {"host:-21", nullptr, -1},
      {"[::1]:", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    FtpAddress out;
    std::string why;
    bool ok = ParseFtpAddress(c.address, &out, &why);
    ASSERT_EQ(ok, c.port >= 0);
    if (!ok) {
      EXPECT_EQ(why, "the port after the colon must be a number from 1 to 65535");
      // Refused rows have a null host, which must not reach the string comparison below.
      continue;
    }
    EXPECT_EQ(out.host, c.host);
    EXPECT_EQ(out.port, c.port);
  }
}

}  // namespace
}  // namespace kestrum
