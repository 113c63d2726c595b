/*
 * Trims the entry, parses it in 64 bits and only then compares it with the bounds, so that a
 * number too large for int32_t is told apart from text that is no number.
 */
#include "console/logic/int_field.h"

#include <charconv>

namespace kestrum::console {

Result<int32_t> ParseIntField(std::string_view text, IntRange range) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  const std::string between = "Please enter an integer between " + std::to_string(range.min) + " and " +
                              std::to_string(range.max) + ".";
  // On overflow from_chars still moves end past all the digits, so a 30-digit entry passes here
  // and gets the range message below, while "12a" stops at the letter.
  if (text.empty() || end != text.data() + text.size()) {
    return Status::Error("Please enter an integer.");
  }
  if (ec == std::errc::result_out_of_range || value < range.min || value > range.max) {
    return Status::Error(between);
  }
  if (ec != std::errc()) return Status::Error("Please enter an integer.");
  return static_cast<int32_t>(value);
}

}  // namespace kestrum::console
