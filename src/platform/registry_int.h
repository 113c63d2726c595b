#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace kestrum {

// Converts a registry value to an int the way counters are read: leading
// white space, at most one sign, then decimal digits up to the first other
// character; text without digits gives 0. Digits beyond the 32-bit range
// fail with ERANGE instead of wrapping.
Result<int> ParseRegistryInt(std::string_view text);

// True when `text` is blanks, at most one sign and decimal digits, nothing
// else: the form a counter must have to be counted on.
bool IsWholeRegistryInt(std::string_view text);

// The stored form of an int: "%d", a minus sign for negatives, no leading zeros.
std::string FormatRegistryInt(int value);

}  // namespace kestrum
