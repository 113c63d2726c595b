/*
 * Joins the node names with commas, prints one line to stderr and leaves through _exit, which
 * skips atexit handlers and static destructors.
 */
#include "console/logic/abandon.h"

#include <unistd.h>

#include <cstdio>

namespace kestrum::console {

void EndWithNodesRunning(const char* what, const std::vector<std::string>& stillRunning) {
  std::string names;
  for (const std::string& n : stillRunning) names += (names.empty() ? "" : ", ") + n;
  std::fprintf(stderr, "kestrum: %s timed out; ending with these still running: %s\n", what, names.c_str());
  std::fflush(stderr);
  _exit(3);
}

}  // namespace kestrum::console
