#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text_field.h"

namespace kestrum {

// Sets a record's character field to `text`, cut at a character boundary
// to N-1 bytes when longer; answers false when it was cut, so an editor
// can tell the user the text did not fit.
template <size_t N>
bool SetText(char (&field)[N], std::string_view text) {
  bool fits = FitsField(text, N);
  CopyToField(field, N, text);
  return fits;
}

}  // namespace kestrum
