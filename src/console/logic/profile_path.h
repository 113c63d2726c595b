#pragma once

#include <string>

#include "platform/status.h"

namespace kestrum::console {

// The console's profile file (settings such as whether the start tour
// shows): kestrum/kestrum.conf under $XDG_CONFIG_HOME, else under
// ~/.config. Fails when neither an absolute $XDG_CONFIG_HOME nor $HOME is
// set.
Result<std::string> ProfilePath();

}  // namespace kestrum::console
