#include "data/oledb/oledb_binary_arrays.h"

namespace kestrum {

namespace {

// The element types' numbers in the server's catalogue: the array names
// them, and the server refuses one of another type.
constexpr uint32_t kInt4Oid = 23;
constexpr uint32_t kTidOid = 27;

void Put32(uint32_t v, std::string* out) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out->append(bytes, 4);
}

void Put16(uint16_t v, std::string* out) {
  const char bytes[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
  out->append(bytes, 2);
}

// Dimensions 1, no NULL, the element type, then the one dimension: its
// length and lower bound 1 (an empty array has no dimension).
std::string Head(uint32_t elementType, size_t count, size_t elementBytes) {
  std::string out;
  out.reserve(20 + count * (4 + elementBytes));
  Put32(count ? 1 : 0, &out);
  Put32(0, &out);
  Put32(elementType, &out);
  if (count) {
    Put32(static_cast<uint32_t>(count), &out);
    Put32(1, &out);
  }
  return out;
}

}  // namespace

std::string PgBinaryIntArray(std::span<const int32_t> values) {
  std::string out = Head(kInt4Oid, values.size(), 4);
  for (int32_t v : values) {
    Put32(4, &out);
    Put32(static_cast<uint32_t>(v), &out);
  }
  return out;
}

std::string PgBinaryAddressArray(std::span<const PgRowAddress> addresses) {
  std::string out = Head(kTidOid, addresses.size(), 6);
  for (const PgRowAddress& a : addresses) {
    Put32(6, &out);
    Put32(a.block, &out);
    Put16(a.offset, &out);
  }
  return out;
}

}  // namespace kestrum
