#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum {

// Why the UTF-8 `text` entered for `what` ("The password") cannot be kept
// in a field that holds `maxBytes` bytes, in words for the user; "" when it
// fits. A text that does not fit is refused, never cut: a cut password or
// path would name something else.
std::string TextLimitProblem(std::string_view what, std::string_view text, size_t maxBytes);

}  // namespace kestrum
