/*
 * Reads a service's variable, treating empty as unset; on failure an empty `why` means skip and a
 * filled one means fail.
 */
#include "support/services.h"

#include <cstdlib>

namespace kestrum::test {

bool ServiceVariable(const char* name, std::string* value, std::string* why) {
  why->clear();
  const char* v = std::getenv(name);
  if (v && *v) {
    *value = v;
    return true;
  }
  const char* req = std::getenv("KESTRUM_TEST_REQUIRE_SERVICES");
  if (req && std::string(req) == "1")
    *why = std::string(name) + " is not set, but scripts/test requires every service";
  return false;
}

}  // namespace kestrum::test
