/*
 * Ends the process at a named point on a chosen pass, as set by an environment variable that is
 * read once.
 */
#include "platform/crash_point.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace kestrum {

void CrashPoint(std::string_view point) {
  static const std::string wanted = [] {
    const char* env = std::getenv("KESTRUM_TEST_CRASH_AT");
    return std::string(env ? env : "");
  }();
  if (wanted.empty() || wanted.compare(0, point.size(), point) != 0) return;
  // With "save#3", the point "save" leaves "#3" and so the third pass, while the point "sa" leaves
  // "ve#3" and is no match.
  const std::string_view rest = std::string_view(wanted).substr(point.size());
  int nth = 1;
  if (!rest.empty()) {
    if (rest[0] != '#') return;
    nth = std::atoi(std::string(rest.substr(1)).c_str());
  }
  static std::atomic<int> passes{0};
  if (++passes == nth) ::_exit(kCrashExitStatus);
}

}  // namespace kestrum
