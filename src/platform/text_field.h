#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum {

// Fixed-width character fields as stored records and files hold them: the
// text, a zero byte, zero filler up to the width. Texts are UTF-8.

// True when `text` fits a field of `width` bytes with its zero byte and has
// no zero byte inside.
bool FitsField(std::string_view text, size_t width);

// Writes `text` into `field` (width bytes): at most width-1 bytes of it, cut
// before a UTF-8 character that would not fit whole, then zero filler.
// Answers the number of text bytes kept.
size_t CopyToField(char* field, size_t width, std::string_view text);

// Appends a field of `width` bytes holding `text`, written as CopyToField
// writes it.
void AppendField(std::string* out, std::string_view text, size_t width);

// The text of a field: its bytes up to the first zero byte, or all `width`
// bytes when it has none.
std::string FieldText(const char* field, size_t width);

}  // namespace kestrum
