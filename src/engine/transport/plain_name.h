#pragma once

#include <string>
#include <string_view>

namespace kestrum {

// True when `name`, taken from a partner (a mailbox listing or a cabinet),
// names one file and nothing else: not empty, not ".", and free of "/", "\",
// ".." and control characters. Anything else could reach outside the
// directory it is joined to, or could not be named to a server or in a log.
bool IsPlainBaseName(std::string_view name);

// `name` made safe to show in a log line or an error text: control
// characters become "?".
std::string PrintableName(std::string_view name);

}  // namespace kestrum
