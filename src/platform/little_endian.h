#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace kestrum {

// Our files and documents store 32-bit integers least significant byte
// first, unaligned, whatever the machine's own order.

// Writes `v` as four little-endian bytes at `out`.
inline void EncodeInt32(char* out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  out[0] = static_cast<char>(u & 0xFF);
  out[1] = static_cast<char>((u >> 8) & 0xFF);
  out[2] = static_cast<char>((u >> 16) & 0xFF);
  out[3] = static_cast<char>((u >> 24) & 0xFF);
}

// Appends `v` as four little-endian bytes.
inline void AppendInt32(std::string* out, int32_t v) {
  char bytes[4];
  EncodeInt32(bytes, v);
  out->append(bytes, 4);
}

// The four little-endian bytes at `p` as a signed integer.
inline int32_t ReadInt32(const unsigned char* p) {
  uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(u);
}

}  // namespace kestrum
