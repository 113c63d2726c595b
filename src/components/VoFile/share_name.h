#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace kestrum {

// The smb URI of a share named "smb://server[:port]/share[/folder...]" or
// "//server/share[/folder...]" (also written with backslashes). Refuses
// other schemes, a name without server or share, and a name that carries a
// user name or password (those belong in the login, where they are not shown).
Result<std::string> ShareUri(std::string_view name);

// Whether `name` is written as a share name rather than a local path.
bool LooksLikeShareName(std::string_view name);

}  // namespace kestrum
