/*
 * Converts between text and int, with a lenient parser and a separate strict syntax check.
 * ParseRegistryInt stops at the first non-digit, so "12ab" gives 12 and text without digits gives
 * 0; only overflow is an error.
 */
#include "platform/registry_int.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

namespace kestrum {

Result<int> ParseRegistryInt(std::string_view text) {
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The magnitude's limit: one more for negatives, so INT_MIN reads back.
  const int64_t limit =
      negative ? -static_cast<int64_t>(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Checking the limit after every digit keeps the 64-bit sum from overflowing, however long the
    // text.
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) {
      std::string why = "\"";
      why.append(text).append("\" does not fit in a 32-bit integer");
      return Status::Error(std::move(why), ERANGE);
    }
  }
  // Negated while still 64 bits wide: 2147483648 has no positive int, but its negative is INT_MIN.
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// Checks form, not range: "99999999999" passes here yet fails in ParseRegistryInt. Trailing blanks
// are refused, leading ones accepted.
bool IsWholeRegistryInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
  return digits > 0 && i == text.size();
}

std::string FormatRegistryInt(int value) { return std::to_string(value); }

}  // namespace kestrum
