#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrum {

// The address of a row version in its table's file (the server's tid): the
// page and the place on the page. Addresses order by page, then place.
struct PgRowAddress {
  uint32_t block = 0;
  uint16_t offset = 0;
  auto operator<=>(const PgRowAddress&) const = default;
};

// `text` as the server writes an address, "(block,offset)"; nothing for
// any other text.
std::optional<PgRowAddress> ParsePgRowAddress(std::string_view text);

// The server's text of `address`.
std::string PgRowAddressText(const PgRowAddress& address);

// The lowest and highest of a set of addresses, and the pages from the one
// to the other.
struct PgAddressRange {
  PgRowAddress low, high;
  uint64_t pages() const { return uint64_t{high.block} - low.block + 1; }
};

// The range spanned by `addresses`; nothing when there are none.
std::optional<PgAddressRange> SpanOf(std::span<const PgRowAddress> addresses);

}  // namespace kestrum
