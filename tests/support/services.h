#pragma once

#include <string>

namespace kestrum::test {

// The value of environment variable `name`, which scripts/test sets for a
// service it started (a PostgreSQL port, an FTP port). When it is missing the
// calling test is skipped, or fails when KESTRUM_TEST_REQUIRE_SERVICES=1 so
// that CI never passes by skipping.
// Use as: std::string port; KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port);
bool ServiceVariable(const char* name, std::string* value, std::string* why);

}  // namespace kestrum::test

#define KESTRUM_REQUIRE_SERVICE(name, out)                                   \
  do {                                                                       \
    std::string kestrum_why_;                                                \
    if (!::kestrum::test::ServiceVariable(name, &(out), &kestrum_why_)) {    \
      if (kestrum_why_.empty()) GTEST_SKIP() << name << " is not set";       \
      FAIL() << kestrum_why_;                                                \
    }                                                                        \
  } while (0)
