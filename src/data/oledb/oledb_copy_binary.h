#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrum {

// The binary format of COPY ... FROM STDIN: a batch's rows with each value
// already in the server's own layout, so that the server parses no text.
// A value goes this way only where its binary form is exactly what the
// server's text input makes of the text the copy text format would send;
// anything else is refused here and the caller sends the batch as text.

// How the values of one column travel in binary: by the column's type.
enum class PgBinaryKind {
  kNone,  // no binary form written here: the batch goes as text
  kBool,
  kInt2,
  kInt4,
  kInt8,
  kOid,
  kFloat4,
  kFloat8,
  kNumeric,
  kText,  // text, varchar, bpchar: the UTF-8 bytes (a UTF-8 server only)
  kName,
  kBytea,
  kDate,
  kTime,
  kTimestamp,
  kTimestamptz,  // through the server's reading of the local time, per batch
};

// The kind of a column of PostgreSQL type `oid` (a domain's base type).
PgBinaryKind PgBinaryKindOf(uint32_t oid);

// The instants of local times "YYYY-MM-DD HH:MM:SS[.fraction]" as the
// session's time zone reads them: microseconds since 2000-01-01 UTC.
using PgZonedTimes = std::unordered_map<std::string, int64_t>;

// The start of a binary copy, and its end after the last row.
void AppendPgBinaryHeader(std::string* out);
void AppendPgBinaryTrailer(std::string* out);
// A row of `fields` values follows.
void AppendPgBinaryRowStart(int16_t fields, std::string* out);
void AppendPgBinaryNull(std::string* out);
void AppendPgBinaryInt4(int32_t value, std::string* out);

// Appends the field of `text` (a value as the copy text format would send
// it; `binary`: the bytes of a byte string) for a column of `kind`; false,
// with *out as it was, when the text is not one this writes exactly: the
// caller then sends the batch as text. `zoned` holds the local times of
// kTimestamptz columns.
[[nodiscard]] bool AppendPgBinaryField(PgBinaryKind kind, std::string_view text, bool binary,
                                       const PgZonedTimes* zoned, std::string* out);

// Appends the field of `bytes`, a value of a file in the value layout of
// `type`, straight from the layout where the pair of layout and kind has a
// way written here that gives what AppendPgBinaryField gives for the
// value's text; false, with *out as it was, where it has none (the value
// then goes through its text).
[[nodiscard]] bool AppendPgBinaryLayoutField(PgBinaryKind kind, int32_t type, std::string_view bytes,
                                             std::string* out);

// True when `text` is a local time that kTimestamptz reads through
// `zoned`: "YYYY-MM-DD HH:MM:SS[.fraction]" of the years 1 to 9999.
bool IsPgLocalTimestampText(std::string_view text);

}  // namespace kestrum
