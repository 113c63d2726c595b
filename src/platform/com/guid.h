#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hex_digit.h"

namespace kestrum {

// A 128-bit identifier of a class, an interface or a type library, in the
// field layout of the automation protocol.
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  friend constexpr bool operator==(const Guid& a, const Guid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.data4[i] != b.data4[i]) return false;
    return true;
  }
};

using CLSID = Guid;
using IID = Guid;

namespace guid_detail {
// The value of `digits` hex digits at `text[at]`, or -1 when one is no digit.
constexpr int64_t Hex(std::string_view text, size_t at, size_t digits) {
  int64_t v = 0;
  for (size_t i = 0; i < digits; ++i) {
    int d = HexDigit(text[at + i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}
}  // namespace guid_detail

// The identifier written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (any
// case), or nullopt when `text` is not of that form.
constexpr std::optional<Guid> ParseGuid(std::string_view text) {
  using guid_detail::Hex;
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
      text[14] != '-' || text[19] != '-' || text[24] != '-')
    return std::nullopt;
  Guid g;
  int64_t d1 = Hex(text, 1, 8), d2 = Hex(text, 10, 4), d3 = Hex(text, 15, 4);
  if (d1 < 0 || d2 < 0 || d3 < 0) return std::nullopt;
  g.data1 = static_cast<uint32_t>(d1);
  g.data2 = static_cast<uint16_t>(d2);
  g.data3 = static_cast<uint16_t>(d3);
  const size_t at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    int64_t b = Hex(text, at[i], 2);
    if (b < 0) return std::nullopt;
    g.data4[i] = static_cast<uint8_t>(b);
  }
  return g;
}

// A compile-time identifier from its written form; a malformed text does
// not compile.
consteval Guid MakeGuid(const char* text) {
  std::optional<Guid> g = ParseGuid(std::string_view(text));
  if (!g) throw "malformed GUID";  // stops compilation
  return *g;
}

// The registry form of `g`: upper-case hex in braces.
std::string FormatGuid(const Guid& g);

inline constexpr Guid GUID_NULL{};
inline constexpr IID IID_NULL{};

}  // namespace kestrum
