#include "console/logic/profile_path.h"

#include <cstdlib>

namespace kestrum::console {

Result<std::string> ProfilePath() {
  // A relative $XDG_CONFIG_HOME is to be ignored, as the base-directory
  // rules say.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/kestrum/kestrum.conf";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/kestrum/kestrum.conf";
  return Status::Error("The profile has no place: neither XDG_CONFIG_HOME nor HOME names a directory.");
}

}  // namespace kestrum::console
