/*
 * Builds a binary COPY stream for PostgreSQL in a string: big-endian integers, with each field led
 * by its 32-bit byte length. The pieces must be appended in stream order: the header, then for
 * each row its field count and exactly that many fields or NULLs, then the trailer. A field comes
 * from the value's text or from its little-endian file layout, and both encoders switch on the
 * column's PgBinaryKind. They check a value completely before the first byte is appended, so after
 * a refusal the caller can try the other way for the same field. The layout way turns a numeric
 * into text and shares the text way's encoder, and both ways count dates with ServerDays.
 */
#include "data/oledb/oledb_copy_binary.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "data/oledb/oledb_types.h"

namespace kestrum {

namespace {

constexpr int64_t kUsecPerSecond = 1000000;
// 86,400,000,000, too large for 32 bits; the product is 64-bit because kUsecPerSecond is.
constexpr int64_t kUsecPerDay = 86400 * kUsecPerSecond;
// A numeric text longer than this goes as text: no value of a file comes
// near it, and the server's own limits stay its own to apply.
constexpr size_t kMaxNumericText = 1000;
// A name holds at most 63 bytes; the server cuts a longer text but refuses
// longer bytes.
constexpr size_t kMaxNameBytes = 63;

// Shifts the most significant byte out first, so the result does not depend on the host's byte
// order: an int32_t of 258 gives 00 00 01 02, and an int16_t of -1 gives FF FF.
template <typename T>
void PutBe(T value, std::string* out) {
  using U = std::make_unsigned_t<T>;
  U u;
  std::memcpy(&u, &value, sizeof u);
  char b[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<char>(u >> (8 * (sizeof(T) - 1 - i)));
  out->append(b, sizeof b);
}

// The length counts the bytes after it, not itself. An empty value has length 0, which keeps it
// apart from NULL, whose length is -1.
void PutField(std::string_view bytes, std::string* out) {
  PutBe(static_cast<int32_t>(bytes.size()), out);
  out->append(bytes);
}

// The static type of the argument sets the width on the wire, so callers cast to the column's
// exact type first: an int32_t of 7 gives 00 00 00 04 00 00 00 07, while an int64_t of 7 would
// announce eight bytes.
template <typename T>
void PutFixedField(T value, std::string* out) {
  PutBe(static_cast<int32_t>(sizeof(T)), out);
  PutBe(value, out);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "-?[0-9]+" as a 64-bit integer.
bool ParseInteger(std::string_view text, int64_t* value) {
  if (text.empty() || !(IsDigit(text[0]) || (text[0] == '-' && text.size() > 1))) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // Both tests are needed: a number beyond 64 bits sets ec, while "12a" parses as 12 without an
  // error and is caught by `end` stopping short.
  return ec == std::errc() && end == text.data() + text.size();
}

// The server reads a float's text correctly rounded, as from_chars does;
// NaN is its own single NaN. Texts whose reading the server might refuse
// or treat on its own (exponents out of range, subnormals, hex) go as text.
template <typename F>
bool ParseFloat(std::string_view text, F* value) {
  // The special values are matched by their exact spelling before the scan below, which refuses
  // letters other than e and E. Other spellings that from_chars would take, such as "inf", are
  // refused.
  if (text == "NaN") {
    *value = std::numeric_limits<F>::quiet_NaN();
    return true;
  }
  if (text == "Infinity" || text == "-Infinity") {
    *value = text[0] == '-' ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
    return true;
  }
  if (text.empty() || !(IsDigit(text[0]) || text[0] == '-')) return false;
  // Records whether a digit before the exponent is other than 0, to tell a written zero from a
  // number too small to represent. In "0e7" the 7 belongs to the exponent and does not count.
  bool nonzero = false;
  bool exponent = false;
  for (char c : text) {
    if (c == 'e' || c == 'E') exponent = true;
    else if (IsDigit(c)) nonzero = nonzero || (c != '0' && !exponent);
    else if (c != '.' && c != '-' && c != '+') return false;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (!std::isfinite(*value)) return false;
  // A zero result is accepted for "0.00" or "-0", but refused where the text had a nonzero digit
  // and the value vanished in reading.
  if (*value == 0) return !nonzero;
  return std::fpclassify(*value) == FP_NORMAL;
}

// Days from 1970-01-01 to the proleptic Gregorian date y-m-d.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March, so that a leap day falls at the end of the year and needs no case of
  // its own. For 2000-01-01: y = 1999, era = 4, yoe = 399, doy = 306, doe = 146037, and the result
  // is 584388 + 146037 - 719468 = 10957.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Days from 2000-01-01, the server's epoch.
int64_t ServerDays(int y, int m, int d) { return DaysFromCivil(y, m, d) - DaysFromCivil(2000, 1, 1); }

// Does no bounds check: the caller must have made sure that at + 1 lies within the text. A
// non-digit gives -1, which the callers' range tests then refuse.
int TwoDigits(std::string_view text, size_t at) {
  if (!IsDigit(text[at]) || !IsDigit(text[at + 1])) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// "YYYY-MM-DD", years 1 to 9999.
bool ParseDate(std::string_view text, int* y, int* m, int* d) {
  // The exact length comes first, as the fixed positions read below rely on it. It also refuses
  // years of more than four digits and any suffix.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const int hi = TwoDigits(text, 0), lo = TwoDigits(text, 2);
  *m = TwoDigits(text, 5);
  *d = TwoDigits(text, 8);
  // The month must be in range before it indexes kDays below. The outputs may already have been
  // written when this refuses, so they mean something only after true.
  if (hi < 0 || lo < 0 || *m < 1 || *m > 12 || *d < 1) return false;
  *y = hi * 100 + lo;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return *y >= 1 && *d <= (*m == 2 && IsLeap(*y) ? 29 : kDays[*m - 1]);
}

// "HH:MM:SS[.fraction]" as microseconds, the fraction rounded as the
// server rounds it: its double value times a million, to the nearest. A
// fraction past six significant digits could round into the next second;
// it goes as text.
bool ParseTime(std::string_view text, int64_t* usec) {
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return false;
  const int h = TwoDigits(text, 0), mi = TwoDigits(text, 3), s = TwoDigits(text, 6);
  // 24:00:00 and a second of 60 are refused too, which leaves their reading to the server's text
  // input.
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
  int64_t fraction = 0;
  if (text.size() > 8) {
    // The text has at least nine characters here, so substr(9) is within range; a point with
    // nothing after it leaves `digits` empty and is refused next.
    const std::string_view digits = text.substr(9);
    if (text[8] != '.' || digits.empty() || digits.size() > 9) return false;
    // Digits seven to nine may only be zeros: ".123456000" passes and ".1234567" does not. The
    // largest fraction is therefore 999999 microseconds.
    for (size_t i = 0; i < digits.size(); ++i)
      if (!IsDigit(digits[i]) || (i >= 6 && digits[i] != '0')) return false;
    // "0." and at most nine digits take 11 of the 16 bytes; the parse is given its end explicitly.
    char buffer[16] = "0.";
    std::memcpy(buffer + 2, digits.data(), digits.size());
    double value = 0;
    auto [end, ec] = std::from_chars(buffer, buffer + 2 + digits.size(), value);
    if (ec != std::errc() || end != buffer + 2 + digits.size()) return false;
    // The product of a binary fraction can land just beside the whole number, where truncation
    // would lose a microsecond. ".5" gives 500000.
    fraction = static_cast<int64_t>(std::rint(value * 1000000));
  }
  *usec = ((h * 60 + mi) * 60 + s) * kUsecPerSecond + fraction;
  return true;
}

// Reads wall-clock time with no zone applied. "2000-01-02 00:00:01.5" gives 86400000000 + 1500000
// = 86401500000; times before 2000 come out negative, as 1999-12-31 23:59:59 gives -1000000.
bool ParseTimestamp(std::string_view text, int64_t* usec) {
  int y, m, d;
  int64_t time;
  // The length test must stay first: text[10] and substr(11) depend on it.
  if (text.size() < 19 || text[10] != ' ' || !ParseDate(text.substr(0, 10), &y, &m, &d) ||
      !ParseTime(text.substr(11), &time))
    return false;
  *usec = ServerDays(y, m, d) * kUsecPerDay + time;
  return true;
}

// "-?[0-9]+(.[0-9]+)?" as the server's numeric: digits of base 10000 about
// the point, the weight of the first, the sign and the digits shown after
// the point, stripped of zero digits at both ends as the server stores it.
// Written for every numeric of a batch: nothing is allocated.
bool AppendNumeric(std::string_view text, std::string* out) {
  // This bound also protects the fixed arrays below: padding adds at most three digits at each
  // end, within the eight spare places.
  if (text.size() > kMaxNumericText) return false;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Refuses "", "-", ".5" and "5.". A second point or a misplaced sign fails the digit test that
  // follows.
  if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return false;
  for (std::string_view part : {whole, fraction})
    for (char c : part)
      if (!IsDigit(c)) return false;
  // Whole digits padded at the left and fraction digits at the right to
  // groups of four.
  char all[kMaxNumericText + 8];
  // Groups of four must line up with the decimal point. "12345.678" gets three zeros in front and
  // one behind, 0001 2345 6780, giving the groups 1, 2345 and 6780.
  const size_t lead = (4 - whole.size() % 4) % 4;
  size_t n = 0;
  for (size_t i = 0; i < lead; ++i) all[n++] = '0';
  for (char c : whole) all[n++] = c;
  for (char c : fraction) all[n++] = c;
  while (n % 4 != 0) all[n++] = '0';
  int16_t groups[(kMaxNumericText + 8) / 4];
  const size_t count = n / 4;
  for (size_t g = 0; g < count; ++g) {
    const char* d = all + 4 * g;
    groups[g] = static_cast<int16_t>((d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0'));
  }
  // The power of 10000 that the first group stands for: 1 for "12345.678", whose whole part fills
  // two groups.
  int weight = static_cast<int>((lead + whole.size()) / 4) - 1;
  size_t first = 0, last = count;
  // Dropping a leading group lowers the weight, while dropping a trailing one does not. "0.00012"
  // starts as 0, 1, 2000 with weight 0 and ends as 1, 2000 with weight -1.
  while (first < last && groups[first] == 0) {
    ++first;
    --weight;
  }
  while (last > first && groups[last - 1] == 0) --last;
  // With all groups stripped, the value is zero and is written without digits, with weight 0 and
  // no minus sign, so "-0.00" equals "0.00".
  const bool zero = first == last;
  // All checks are done by now, so nothing is appended for a refused text. The 8 covers the four
  // 16-bit numbers before the groups.
  PutBe(static_cast<int32_t>(8 + 2 * (last - first)), out);
  PutBe(static_cast<int16_t>(last - first), out);
  PutBe(static_cast<int16_t>(zero ? 0 : weight), out);
  PutBe(static_cast<uint16_t>(negative && !zero ? 0x4000 : 0x0000), out);
  // The count of fraction digits as written, before padding and stripping, so that "1.50" keeps
  // its two decimals.
  PutBe(static_cast<int16_t>(fraction.size()), out);
  for (size_t i = first; i < last; ++i) PutBe(groups[i], out);
  return true;
}

// The caller must have checked the size. Copying rather than casting a pointer allows odd offsets,
// such as 3 and 11 in the numeric layout.
template <typename T>
T GetLe(std::string_view bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));  // the layout is little-endian, as the platform
  return value;
}

bool ValidLayoutDate(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= (m == 2 && IsLeap(y) ? 29 : kDays[m - 1]);
}

// Microseconds of a layout's hour, minute and second at `at`; -1 when no
// time of day.
int64_t LayoutTime(std::string_view bytes, size_t at) {
  // The three numbers are unsigned, so upper bounds are enough. Six bytes from `at` must exist.
  const int h = GetLe<uint16_t>(bytes, at), mi = GetLe<uint16_t>(bytes, at + 2), s = GetLe<uint16_t>(bytes, at + 4);
  if (h > 23 || mi > 59 || s > 59) return -1;
  return ((h * 60 + mi) * 60 + s) * kUsecPerSecond;
}

// A float of a file as the server stores the shortest text that reads back
// as it: the same bits, NaN as the server's one NaN. A subnormal goes as
// text, as the server reads those by rules of its own.
template <typename F, typename Bits>
bool AppendLayoutFloat(std::string_view bytes, std::string* out) {
  if (bytes.size() != sizeof(F)) return false;
  F v = GetLe<F>(bytes, 0);
  // Zeros and infinities pass with their own bits, so -0 keeps its sign.
  if (std::isnan(v)) v = std::numeric_limits<F>::quiet_NaN();
  else if (std::fpclassify(v) == FP_SUBNORMAL) return false;
  Bits bits;
  std::memcpy(&bits, &v, sizeof bits);
  // The value goes out as an integer of the same width, since PutBe needs a type that has an
  // unsigned counterpart.
  PutFixedField(bits, out);
  return true;
}

}  // namespace

// A type outside this list gets kNone, which both field encoders refuse.
PgBinaryKind PgBinaryKindOf(uint32_t oid) {
  switch (oid) {
    case kPgBool: return PgBinaryKind::kBool;
    case kPgInt2: return PgBinaryKind::kInt2;
    case kPgInt4: return PgBinaryKind::kInt4;
    case kPgInt8: return PgBinaryKind::kInt8;
    case kPgOid: return PgBinaryKind::kOid;
    case kPgFloat4: return PgBinaryKind::kFloat4;
    case kPgFloat8: return PgBinaryKind::kFloat8;
    case kPgNumeric: return PgBinaryKind::kNumeric;
    case kPgText:
    case kPgVarchar:
    case kPgBpchar: return PgBinaryKind::kText;
    case kPgName: return PgBinaryKind::kName;
    case kPgBytea: return PgBinaryKind::kBytea;
    case kPgDate: return PgBinaryKind::kDate;
    case kPgTime: return PgBinaryKind::kTime;
    case kPgTimestamp: return PgBinaryKind::kTimestamp;
    case kPgTimestamptz: return PgBinaryKind::kTimestamptz;
    default: return PgBinaryKind::kNone;
  }
}

void AppendPgBinaryHeader(std::string* out) {
  // Appended by array size, not as a C string, which would drop the last of its 11 bytes.
  static const char kSignature[] = "PGCOPY\n\377\r\n";
  out->append(kSignature, sizeof kSignature);  // with its closing zero byte
  PutBe(int32_t{0}, out);  // flags
  PutBe(int32_t{0}, out);  // no header extension
}

// The -1 stands where the next row's field count would be, which is how the reader knows that no
// row follows.
void AppendPgBinaryTrailer(std::string* out) { PutBe(int16_t{-1}, out); }

void AppendPgBinaryRowStart(int16_t fields, std::string* out) { PutBe(fields, out); }

void AppendPgBinaryNull(std::string* out) { PutBe(int32_t{-1}, out); }

void AppendPgBinaryInt4(int32_t value, std::string* out) { PutFixedField(value, out); }

// The parsed number is dropped: without a zone it is no instant, and only the form of the text
// matters here.
bool IsPgLocalTimestampText(std::string_view text) {
  int64_t usec;
  return ParseTimestamp(text, &usec);
}

// The cases of fixed width compare the layout type and the exact byte count before reading,
// because GetLe checks nothing itself.
bool AppendPgBinaryLayoutField(PgBinaryKind kind, int32_t type, std::string_view bytes, std::string* out) {
  switch (kind) {
    case PgBinaryKind::kBool:
      if (type != kDbTypeBool || bytes.size() != 2) return false;
      // Two bytes in the file become one on the wire, and any nonzero value becomes 1: -1 is sent
      // as 1.
      PutFixedField(static_cast<uint8_t>(GetLe<int16_t>(bytes, 0) != 0), out);
      return true;
    case PgBinaryKind::kInt2:
      if (type != kDbTypeI2 || bytes.size() != 2) return false;
      PutFixedField(GetLe<int16_t>(bytes, 0), out);
      return true;
    case PgBinaryKind::kInt4:
      if (type != kDbTypeI4 || bytes.size() != 4) return false;
      PutFixedField(GetLe<int32_t>(bytes, 0), out);
      return true;
    case PgBinaryKind::kInt8:
      if (type != kDbTypeI8 || bytes.size() != 8) return false;
      PutFixedField(GetLe<int64_t>(bytes, 0), out);
      return true;
    case PgBinaryKind::kOid:
      if (type != kDbTypeUi4 || bytes.size() != 4) return false;
      PutFixedField(GetLe<uint32_t>(bytes, 0), out);
      return true;
    case PgBinaryKind::kFloat4:
      return type == kDbTypeR4 && AppendLayoutFloat<float, uint32_t>(bytes, out);
    case PgBinaryKind::kFloat8:
      return type == kDbTypeR8 && AppendLayoutFloat<double, uint64_t>(bytes, out);
    case PgBinaryKind::kNumeric: {
      if (type != kDbTypeNumeric || bytes.size() != 19) return false;
      const int scale = static_cast<int8_t>(bytes[1]);
      if (scale < 0 || scale > 38) return false;
      // The 16-byte magnitude is little-endian, so its low half is at offset 3 and its high half
      // at offset 11.
      unsigned __int128 v =
          (static_cast<unsigned __int128>(GetLe<uint64_t>(bytes, 11)) << 64) | GetLe<uint64_t>(bytes, 3);
      // A sign byte of 0 means negative; a zero magnitude gets no minus.
      const bool negative = bytes[2] == 0 && v != 0;
      // The text the copy text format would send: the digits, a point
      // before the last `scale` of them.
      char digits[48];
      // Digits are collected from the lowest up, then padded with zeros until one stands before
      // the point: 5 with scale 3 becomes "0.005". At most 39 digits result, which fits `digits`,
      // and `text` has room for the sign and point.
      size_t n = 0;
      do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
      } while (v > 0);
      while (n <= static_cast<size_t>(scale)) digits[n++] = '0';
      char text[96];
      size_t t = 0;
      if (negative) text[t++] = '-';
      // Writes from the highest digit down and puts the point after the digit at index `scale`:
      // 12345 with scale 2 gives "123.45".
      for (size_t i = n; i-- > 0;) {
        text[t++] = digits[i];
        if (i == static_cast<size_t>(scale) && scale > 0) text[t++] = '.';
      }
      return AppendNumeric(std::string_view(text, t), out);
    }
    case PgBinaryKind::kText:
    case PgBinaryKind::kName: {
      if (type != kDbTypeStr || bytes.empty() || bytes.back() != '\0') return false;
      const std::string_view text = bytes.substr(0, bytes.size() - 1);
      // The closing zero byte is required and cut off above; one inside the text is refused, as a
      // PostgreSQL text cannot hold it.
      if (std::memchr(text.data(), '\0', text.size()) != nullptr) return false;
      if (kind == PgBinaryKind::kName && text.size() > kMaxNameBytes) return false;
      PutField(text, out);
      return true;
    }
    case PgBinaryKind::kBytea:
      if (type != kDbTypeBytes) return false;
      PutField(bytes, out);
      return true;
    case PgBinaryKind::kDate: {
      if (type != kDbTypeDbDate || bytes.size() != 6) return false;
      const int y = GetLe<int16_t>(bytes, 0), m = GetLe<uint16_t>(bytes, 2), d = GetLe<uint16_t>(bytes, 4);
      if (!ValidLayoutDate(y, m, d)) return false;
      PutFixedField(static_cast<int32_t>(ServerDays(y, m, d)), out);
      return true;
    }
    case PgBinaryKind::kTime: {
      if (type != kDbTypeDbTime || bytes.size() != 6) return false;
      const int64_t time = LayoutTime(bytes, 0);
      if (time < 0) return false;
      PutFixedField(time, out);
      return true;
    }
    case PgBinaryKind::kTimestamp: {
      if (type != kDbTypeDbTimestamp || bytes.size() != 16) return false;
      const int y = GetLe<int16_t>(bytes, 0), m = GetLe<uint16_t>(bytes, 2), d = GetLe<uint16_t>(bytes, 4);
      const int64_t time = LayoutTime(bytes, 6);
      // Billionths: whole microseconds read exactly; finer ones go as text,
      // where the server rounds them.
      const uint32_t fraction = GetLe<uint32_t>(bytes, 12);
      // A fraction of 500000000 adds 500000 microseconds; 1500 is refused because half a
      // microsecond would be lost. `time` is -1 for an invalid time of day and must be tested
      // before it is added.
      if (!ValidLayoutDate(y, m, d) || time < 0 || fraction > 999999999 || fraction % 1000 != 0) return false;
      PutFixedField(ServerDays(y, m, d) * kUsecPerDay + time + fraction / 1000, out);
      return true;
    }
    // A timestamptz needs the session zone's reading, which this function is not given; the text
    // way looks it up in `zoned`.
    case PgBinaryKind::kNone:
    case PgBinaryKind::kTimestamptz:
      return false;
  }
  return false;
}

bool AppendPgBinaryField(PgBinaryKind kind, std::string_view text, bool binary, const PgZonedTimes* zoned,
                         std::string* out) {
  // Byte strings must come as raw bytes and all other kinds as text. Without this test, the
  // printed form of a bytea would be stored as its characters.
  if (binary != (kind == PgBinaryKind::kBytea)) return false;
  switch (kind) {
    case PgBinaryKind::kNone: return false;
    case PgBinaryKind::kBool:
      if (text != "t" && text != "f") return false;
      PutFixedField(static_cast<uint8_t>(text == "t"), out);
      return true;
    case PgBinaryKind::kInt2:
    case PgBinaryKind::kInt4:
    case PgBinaryKind::kInt8: {
      int64_t v;
      if (!ParseInteger(text, &v)) return false;
      if (kind == PgBinaryKind::kInt2) {
        // Checked before narrowing: 40000 would otherwise wrap to -25536 in an int2 column.
        if (v < INT16_MIN || v > INT16_MAX) return false;
        PutFixedField(static_cast<int16_t>(v), out);
      } else if (kind == PgBinaryKind::kInt4) {
        if (v < INT32_MIN || v > INT32_MAX) return false;
        PutFixedField(static_cast<int32_t>(v), out);
      } else {
        PutFixedField(v, out);
      }
      return true;
    }
    case PgBinaryKind::kOid: {
      int64_t v;
      // ParseInteger must succeed before v is compared, as v is unset until then. Any leading
      // minus is refused, "-0" included.
      if (text.empty() || text[0] == '-' || !ParseInteger(text, &v) || v > UINT32_MAX) return false;
      PutFixedField(static_cast<uint32_t>(v), out);
      return true;
    }
    case PgBinaryKind::kFloat4: {
      float v;
      // The type of v selects the float parse, so the text is rounded once; going through double
      // could round twice and end on a neighbouring value.
      if (!ParseFloat(text, &v)) return false;
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      PutFixedField(bits, out);
      return true;
    }
    case PgBinaryKind::kFloat8: {
      double v;
      if (!ParseFloat(text, &v)) return false;
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      PutFixedField(bits, out);
      return true;
    }
    case PgBinaryKind::kNumeric: return AppendNumeric(text, out);
    case PgBinaryKind::kName:
      if (text.size() > kMaxNameBytes) return false;
      PutField(text, out);
      return true;
    case PgBinaryKind::kText:
    case PgBinaryKind::kBytea:
      PutField(text, out);
      return true;
    case PgBinaryKind::kDate: {
      int y, m, d;
      if (!ParseDate(text, &y, &m, &d)) return false;
      PutFixedField(static_cast<int32_t>(ServerDays(y, m, d)), out);
      return true;
    }
    case PgBinaryKind::kTime: {
      int64_t usec;
      if (!ParseTime(text, &usec)) return false;
      PutFixedField(usec, out);
      return true;
    }
    case PgBinaryKind::kTimestamp: {
      int64_t usec;
      if (!ParseTimestamp(text, &usec)) return false;
      PutFixedField(usec, out);
      return true;
    }
    case PgBinaryKind::kTimestamptz: {
      if (zoned == nullptr) return false;
      // The lookup is by exact text, so the map must have been filled from the same decoded
      // strings: "00:00:00" and "00:00:00.0" on one date are different keys. A text not in the map
      // is refused.
      const auto found = zoned->find(std::string(text));
      if (found == zoned->end()) return false;
      PutFixedField(found->second, out);
      return true;
    }
  }
  // Every named kind returns inside the switch; this answers for a value outside the enum.
  return false;
}

}  // namespace kestrum
