/*
 * Parses and checks what is typed into dialogs. The functions share no state, and a refusal comes
 * back as text for the caller to show.
 */
#include "components/dialog_host/dialog_values.h"

#include <limits>

namespace kestrum {

int64_t ReadSignedDecimal(std::string_view text) {
  size_t i = 0;
  auto blank = [&](size_t at) { return at < text.size() && (text[at] == ' ' || text[at] == '\t'); };
  while (blank(i)) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t digitsStart = i;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Tested before multiplying, so the next step cannot overflow: at 922337203685477580 a digit 7
    // still fits, while an 8 saturates. The loop goes on through the remaining digits, so text
    // after them still makes the whole input read as 0.
    if (value > (kMax - digit) / 10) {
      saturated = true;
    } else if (!saturated) {
      value = value * 10 + digit;
    }
  }
  if (i == digitsStart) return 0;
  while (blank(i)) ++i;
  if (i != text.size()) return 0;
  // -9223372036854775808 also comes through here, as its last digit saturates, and the minimum
  // returned is its exact value.
  if (saturated) return negative ? std::numeric_limits<int64_t>::min() : kMax;
  return negative ? -value : value;
}

std::optional<std::string> RangeRefusal(std::string_view what, int64_t value, int64_t low, int64_t high) {
  if (value >= low && value <= high) return std::nullopt;
  return std::string(what) + " must be in " + std::to_string(low) + " - " + std::to_string(high) + " range";
}

std::optional<std::string> LengthRefusal(std::string_view what, std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::nullopt;
  return "The " + std::string(what) + " is too long: it may hold at most " + std::to_string(maxBytes) +
         " bytes, this one holds " + std::to_string(text.size()) + ". Enter a shorter one.";
}

}  // namespace kestrum
