/*
 * Checks, writes and reads zero-filled fields; appending first grows the string by the full width,
 * then writes through the same copy routine, so both cut alike.
 */
#include "platform/text_field.h"

#include <cstring>

namespace kestrum {

bool FitsField(std::string_view text, size_t width) {
  return width > 0 && text.size() < width && text.find('\0') == std::string_view::npos;
}

size_t CopyToField(char* field, size_t width, std::string_view text) {
  if (width == 0) return 0;
  size_t n = text.find('\0');
  if (n == std::string_view::npos) n = text.size();
  // With width 4 and "abé" (4 bytes), n starts at 3, the second byte of é, and steps back to 2, so
  // "ab" is kept.
  if (n > width - 1) {
    n = width - 1;
    // Back up over continuation bytes so no character is cut in two.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, width - n);
  return n;
}

void AppendField(std::string* out, std::string_view text, size_t width) {
  const size_t at = out->size();
  out->resize(at + width);
  CopyToField(out->data() + at, width, text);
}

std::string FieldText(const char* field, size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  size_t n = nul ? static_cast<const char*>(nul) - field : width;
  return std::string(field, n);
}

}  // namespace kestrum
