#pragma once

#include <string>
#include <vector>

namespace kestrum::console {

// Ends the process at once, naming on stderr the nodes whose threads still
// run and `what` timed out. Deleting those nodes would pull their memory
// from under their threads, so no destructor runs: the exit status is 3.
[[noreturn]] void EndWithNodesRunning(const char* what, const std::vector<std::string>& stillRunning);

}  // namespace kestrum::console
