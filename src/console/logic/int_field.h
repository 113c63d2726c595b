#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace kestrum::console {

// The range an integer entry accepts.
struct IntRange {
  int32_t min = 0;
  int32_t max = INT32_MAX;
};

// The decimal integer in `text` (blanks around it allowed). Fails with
// "Please enter an integer." when it is no integer and with "Please enter an
// integer between MIN and MAX." when it lies outside `range`.
Result<int32_t> ParseIntField(std::string_view text, IntRange range);

}  // namespace kestrum::console
