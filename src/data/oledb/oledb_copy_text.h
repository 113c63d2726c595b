#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrum {

// The text format of COPY ... FROM STDIN, for sending a batch's rows to a
// staging table in one pass.

// Appends `value` as one field of a row: \N for NULL, else the text with
// backslash, tab, newline and carriage return escaped; `binary` bytes go in
// the hex form that bytea reads, its backslash escaped in turn. The caller
// separates fields by a tab and ends a row by a newline.
void AppendPgCopyField(std::optional<std::string_view> value, bool binary, std::string* out);

}  // namespace kestrum
