/*
 * Turns the server's "(block,offset)" text into a pair of numbers and back, and finds the lowest
 * and highest pair of a set.
 */
#include "data/oledb/oledb_row_address.h"

#include <algorithm>
#include <cstdio>

namespace kestrum {

namespace {

// Decimal digits only, at most `limit`.
bool ParseNumber(std::string_view digits, uint64_t limit, uint64_t* out) {
  // Ten digits at most keep n below 10^10, so it cannot overflow 64 bits before the limit test;
  // 4294967296 gets that far and fails there.
  if (digits.empty() || digits.size() > 10) return false;
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > limit) return false;
  *out = n;
  return true;
}

}  // namespace

std::optional<PgRowAddress> ParsePgRowAddress(std::string_view text) {
  if (text.size() < 5 || text.front() != '(' || text.back() != ')') return std::nullopt;
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  uint64_t block = 0, offset = 0;
  // For "(12,34)" the comma is at 3, so the block is 2 characters from 1 and the offset 7 - 3 - 2
  // = 2 from 4. A second comma would land in the offset and fail as a non-digit.
  if (!ParseNumber(text.substr(1, comma - 1), UINT32_MAX, &block) ||
      !ParseNumber(text.substr(comma + 1, text.size() - comma - 2), UINT16_MAX, &offset))
    return std::nullopt;
  return PgRowAddress{static_cast<uint32_t>(block), static_cast<uint16_t>(offset)};
}

std::string PgRowAddressText(const PgRowAddress& address) {
  char text[32];
  std::snprintf(text, sizeof text, "(%u,%u)", address.block, static_cast<unsigned>(address.offset));
  return text;
}

std::optional<PgAddressRange> SpanOf(std::span<const PgRowAddress> addresses) {
  if (addresses.empty()) return std::nullopt;
  const auto [low, high] = std::minmax_element(addresses.begin(), addresses.end());
  return PgAddressRange{*low, *high};
}

}  // namespace kestrum
