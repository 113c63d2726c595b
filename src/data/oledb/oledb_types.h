#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace kestrum {

// The type numbers of database type 2's column entries, and the value
// layouts they stand for.
enum OleDbType : int32_t {
  kDbTypeI2 = 2,
  kDbTypeI4 = 3,
  kDbTypeR4 = 4,
  kDbTypeR8 = 5,
  kDbTypeCy = 6,
  kDbTypeDate = 7,
  kDbTypeBool = 11,
  kDbTypeDecimal = 14,
  kDbTypeI1 = 16,
  kDbTypeUi1 = 17,
  kDbTypeUi2 = 18,
  kDbTypeUi4 = 19,
  kDbTypeI8 = 20,
  kDbTypeUi8 = 21,
  kDbTypeBytes = 128,
  kDbTypeStr = 129,
  kDbTypeWstr = 130,
  kDbTypeNumeric = 131,
  kDbTypeDbDate = 133,
  kDbTypeDbTime = 134,
  kDbTypeDbTimestamp = 135,
};

// PostgreSQL's fixed type numbers.
enum PgOid : uint32_t {
  kPgBool = 16, kPgBytea = 17, kPgName = 19, kPgInt8 = 20, kPgInt2 = 21, kPgInt4 = 23, kPgText = 25, kPgOid = 26,
  kPgFloat4 = 700, kPgFloat8 = 701, kPgMoney = 790, kPgBpchar = 1042, kPgVarchar = 1043, kPgDate = 1082,
  kPgTime = 1083, kPgTimestamp = 1114, kPgTimestamptz = 1184, kPgNumeric = 1700,
};

// How one PostgreSQL column type travels: its type number and how the
// changed-rows query selects it.
struct PgTypeMapping {
  int32_t db_type = 0;  // 0: the type does not travel
  bool as_numeric = false;  // selected as numeric (money), whose text does not depend on the locale
};

// The mapping of the PostgreSQL type `oid`; db_type 0 for a type outside
// the table (uuid, json, arrays, interval, inet, ...).
PgTypeMapping MapPgType(uint32_t oid);

// The value layout's fixed byte count of `type`; 0 for the variable ones
// (bytes, text) and for types outside the layout.
size_t FixedLayoutLength(int32_t type);

// Turns the server's text of a value (`text`, as a result of a session
// with ISO dates and exact floats shows it) into the layout bytes of `type`.
// Refused with the reason when the text does not fit the layout: a number
// past 38 digits, an infinite or BC date, an unknown type.
[[nodiscard]] Status EncodeOleDbValue(int32_t type, std::string_view text, std::string* bytes);

// Turns layout bytes of `type` from a file into a statement parameter: a
// text for the server, or bytes (*binary set) for a byte string. Refused
// when the length does not match the layout or the bytes are no value.
[[nodiscard]] Status DecodeOleDbValue(int32_t type, std::string_view bytes, std::string* param, bool* binary);

// The 16 bytes of a timestamp layout as "YYYY-MM-DD HH:MM:SS" (into *text
// unless it is null); false when they are no valid timestamp.
bool TimestampLayoutText(std::string_view bytes, std::string* text);

}  // namespace kestrum
