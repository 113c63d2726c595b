#pragma once

#include <string>
#include <vector>

namespace kestrum::test {

// The lines of `text` that end in "\r\n", as the activity log writes them,
// without their ends; a last line not yet ended is left out.
std::vector<std::string> CrLfLines(const std::string& text);

}  // namespace kestrum::test
