#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "data/oledb/oledb_row_address.h"

namespace kestrum {

// One-dimensional arrays in the server's binary form, for binding a batch's
// ids and row addresses as one parameter each: the server copies them in
// rather than parsing a text per element.

// `values` as an int4[] (none NULL).
std::string PgBinaryIntArray(std::span<const int32_t> values);

// `addresses` as a tid[] (none NULL).
std::string PgBinaryAddressArray(std::span<const PgRowAddress> addresses);

}  // namespace kestrum
