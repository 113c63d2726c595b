#pragma once

#include <sys/types.h>

#include <string>

namespace kestrum::test {

// Sends a close request, as a window manager's close button does, to the
// viewable top-level window of process `pid` whose title ends with
// `titleSuffix`, on the display of $DISPLAY. False when there is no such
// window (yet) or no display. Kept apart because the X headers define
// names (Status, None) our headers use.
bool AskToCloseWindowOf(pid_t pid, const std::string& titleSuffix);

}  // namespace kestrum::test
