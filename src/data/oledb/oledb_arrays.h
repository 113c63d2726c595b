#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrum {

// Array literals of the server's text form, for binding a batch's values as
// one parameter each.

// `ids` as an integer array literal: "{1,2,3}".
std::string PgIntArray(const std::vector<int32_t>& ids);

// Appends `value` as one element of an array literal: NULL, or the text in
// double quotes with quotes and backslashes escaped; `binary` bytes go in
// the hex form that a cast to bytea reads.
void AppendPgArrayElement(const std::optional<std::string>& value, bool binary, std::string* out);

}  // namespace kestrum
