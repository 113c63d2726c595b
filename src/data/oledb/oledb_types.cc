/*
 * Turns column values between the server's text and little-endian layout bytes, in both
 * directions. MapPgType picks the layout for a PostgreSQL type; EncodeOleDbValue has a case for
 * each nonzero type number it can answer, and DecodeOleDbValue takes more, such as UTF-16 text and
 * 8-bit integers. The helpers before them parse, check ranges and place decimal points, and an
 * unfit value comes back as an error Status with its reason. FixedLayoutLength, the encoder and
 * the decoder must agree on every layout, so a change to one needs the others. Nothing is kept
 * between calls.
 */
#include "data/oledb/oledb_types.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/hex_digit.h"

namespace kestrum {

namespace {

// 38 digits always fit the 16-byte magnitude of a numeric, as 10^38 is below 2^128; 39 digits may
// not.
constexpr int kMaxNumericDigits = 38;

// The type of the argument sets how many bytes are written, so callers name it wherever the
// expression itself would be a wider int.
template <typename T>
void PutLe(std::string* out, T value) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &value, sizeof(T));  // the platform is little-endian, as the layout
  out->append(reinterpret_cast<const char*>(b), sizeof(T));
}

// Does not check bounds: the caller must have made sure that `at` + sizeof(T) lies within `bytes`.
// The copy also makes unaligned offsets work, such as 3 and 11 in a numeric.
template <typename T>
T GetLe(std::string_view bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

// Quotes at most the first 40 bytes of the value, so that a long text does not flood the message.
Status Bad(std::string_view text, const char* what) {
  std::string shown(text.substr(0, 40));
  return Status::Error("the value \"" + shown + (text.size() > 40 ? "..." : "") + "\" is no " + what);
}

// The whole text must be the number: "12a", a leading "+" or space, and a value outside T's range,
// such as "40000" for 16 bits, are all refused.
template <typename T>
bool ParseInt(std::string_view text, T* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

// A decimal text "[-]digits[.digits]" as its digits without the point,
// the number of digits after it and its sign.
struct Decimal {
  std::string digits;
  int scale = 0;
  bool negative = false;
};

// Appends to `d`, which must therefore be fresh. "-007.50" gives the digits "750", scale 2 and
// negative; a zero ends with no digits at all but keeps its scale. "NaN", exponents and a second
// point are refused.
bool ParseDecimal(std::string_view text, Decimal* d) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) d->negative = text[i++] == '-';
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && !point) {
      point = true;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') return false;
    d->digits += text[i];
    if (point) ++d->scale;
  }
  // Tested before the zeros are stripped, so that "." is refused while "0" passes.
  if (d->digits.empty()) return false;
  // Leading zeros carry nothing.
  size_t first = d->digits.find_first_not_of('0');
  d->digits = first == std::string::npos ? std::string() : d->digits.substr(first);
  return true;
}

// Takes the digits from the low end and puts each in front; the loop would give an empty text for
// zero, hence the early answer.
std::string Uint128Text(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

// digits with a point before the last `scale` of them.
std::string PlaceScale(std::string digits, int scale, bool negative) {
  if (scale > 0) {
    // Pads so that one digit stays before the point: "5" with scale 3 becomes "0005" and then
    // "0.005".
    if (static_cast<int>(digits.size()) <= scale) digits.insert(0, static_cast<size_t>(scale) - digits.size() + 1, '0');
    digits.insert(digits.size() - static_cast<size_t>(scale), ".");
  }
  return (negative ? "-" : "") + digits;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// `m` must be 1 to 12, as it indexes the table; ValidDate tests the month before it calls this.
int DaysIn(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}
bool ValidDate(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(y, m); }
// Second 60 and the hour 24 are refused, so a time of "24:00:00" does not pass.
bool ValidTime(int h, int mi, int s) { return h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59; }

// Answers -1 when the text is too short or holds another character. ValidDate and ValidTime refuse
// -1 in each field, so their callers need no test of their own.
int Digits(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// "YYYY-MM-DD" at the start of `text`.
bool ParseDate(std::string_view text, int* y, int* m, int* d) {
  // The fixed places of the dashes also refuse years of five digits: in "10000-01-01" the fifth
  // character is a digit.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  *y = Digits(text, 0, 4);
  *m = Digits(text, 5, 2);
  *d = Digits(text, 8, 2);
  return ValidDate(*y, *m, *d);
}

// "HH:MM:SS[.fraction]" at `at`, the fraction in billionths; what follows
// (a zone offset) is the session's local zone and is passed over.
bool ParseTime(std::string_view text, size_t at, int* h, int* mi, int* s, uint32_t* fraction) {
  if (text.size() < at + 8 || text[at + 2] != ':' || text[at + 5] != ':') return false;
  *h = Digits(text, at, 2);
  *mi = Digits(text, at + 3, 2);
  *s = Digits(text, at + 6, 2);
  *fraction = 0;
  size_t i = at + 8;
  if (i < text.size() && text[i] == '.') {
    // The weight of the first fraction digit: ".25" gives 2 * 100000000 + 5 * 10000000 =
    // 250000000. After nine digits the weight is 0, so further ones are read but add nothing.
    uint32_t scale = 100000000;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      *fraction += static_cast<uint32_t>(text[i] - '0') * scale;
      scale /= 10;
    }
  }
  // Only a zone offset may follow. This is what refuses a timestamp ending in " BC", which would
  // otherwise pass as a year of our era.
  if (i < text.size() && text[i] != '+' && text[i] != '-') return false;
  return ValidTime(*h, *mi, *s);
}

std::string TwoDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// Appends `v` (0 or more) as exactly `width` decimal digits: dates and times
// are written for every row of an import, where a formatted print costs more
// than the rest of the value.
void AppendDigits(uint32_t v, int width, std::string* out) {
  char b[10];
  for (int i = width - 1; i >= 0; --i) {
    b[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  out->append(b, static_cast<size_t>(width));
}

// NaN and the infinities are spelled as PostgreSQL reads them. Other values get the shortest text
// that reads back as the same F, so a float must not be widened to double first.
template <typename F>
std::string FloatText(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  char b[64];
  auto [end, ec] = std::to_chars(b, b + sizeof b, v);
  return std::string(b, end);
}

// Appends to `out` and may leave part of the text there when it fails. The terminating zero must
// already be cut off, since a zero unit is refused: PostgreSQL text cannot hold one.
bool Utf16ToUtf8(std::string_view bytes, std::string* out) {
  const size_t units = bytes.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = GetLe<uint16_t>(bytes, 2 * i);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= units) return false;
      const uint32_t low = GetLe<uint16_t>(bytes, 2 * (i + 1));
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // Each half of the pair carries 10 bits: D83D DE00 gives 10000 + F400 + 200 = 1F600 (all
      // hex). The second unit is then skipped, or the next round would refuse it as a lone low
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c == 0) return false;
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (c >> 18));
      *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

}  // namespace

// A type number answered here needs a case in EncodeOleDbValue. Types that share a layout lose
// their difference: both timestamps travel without a zone, and the four text types all become one.
PgTypeMapping MapPgType(uint32_t oid) {
  switch (oid) {
    case kPgBool: return {kDbTypeBool};
    case kPgInt2: return {kDbTypeI2};
    case kPgInt4: return {kDbTypeI4};
    case kPgInt8: return {kDbTypeI8};
    case kPgOid: return {kDbTypeUi4};
    case kPgFloat4: return {kDbTypeR4};
    case kPgFloat8: return {kDbTypeR8};
    case kPgNumeric: return {kDbTypeNumeric};
    case kPgMoney: return {kDbTypeCy, true};
    case kPgDate: return {kDbTypeDbDate};
    case kPgTime: return {kDbTypeDbTime};
    case kPgTimestamp:
    case kPgTimestamptz: return {kDbTypeDbTimestamp};
    case kPgBytea: return {kDbTypeBytes};
    case kPgText:
    case kPgVarchar:
    case kPgBpchar:
    case kPgName: return {kDbTypeStr};
    default: return {};
  }
}

// DecodeOleDbValue relies on these lengths to keep its fixed reads within the value, so a length
// that is too small here would let them run past its end.
size_t FixedLayoutLength(int32_t type) {
  switch (type) {
    case kDbTypeI1: case kDbTypeUi1: return 1;
    case kDbTypeI2: case kDbTypeUi2: case kDbTypeBool: return 2;
    case kDbTypeI4: case kDbTypeUi4: case kDbTypeR4: return 4;
    case kDbTypeR8: case kDbTypeCy: case kDbTypeDate: case kDbTypeI8: case kDbTypeUi8: return 8;
    case kDbTypeDecimal: case kDbTypeDbTimestamp: return 16;
    case kDbTypeNumeric: return 19;
    case kDbTypeDbDate: case kDbTypeDbTime: return 6;
    default: return 0;
  }
}

// `bytes` holds a value only on success; a hex text that fails halfway leaves the bytes decoded so
// far.
Status EncodeOleDbValue(int32_t type, std::string_view text, std::string* bytes) {
  bytes->clear();
  switch (type) {
    case kDbTypeBool:
      if (text != "t" && text != "f") return Bad(text, "Boolean");
      // True is -1, all 16 bits set; the decoder takes any nonzero value as true.
      PutLe<int16_t>(bytes, text == "t" ? -1 : 0);
      return Status::Ok();
    case kDbTypeI2: {
      int16_t v;
      if (!ParseInt(text, &v)) return Bad(text, "16-bit integer");
      PutLe(bytes, v);
      return Status::Ok();
    }
    case kDbTypeI4: {
      int32_t v;
      if (!ParseInt(text, &v)) return Bad(text, "32-bit integer");
      PutLe(bytes, v);
      return Status::Ok();
    }
    case kDbTypeUi4: {
      uint32_t v;
      if (!ParseInt(text, &v)) return Bad(text, "unsigned 32-bit integer");
      PutLe(bytes, v);
      return Status::Ok();
    }
    case kDbTypeI8: {
      int64_t v;
      if (!ParseInt(text, &v)) return Bad(text, "64-bit integer");
      PutLe(bytes, v);
      return Status::Ok();
    }
    case kDbTypeR4: {
      float v;
      // This also reads "NaN", "Infinity" and "-Infinity", so these travel as floats although a
      // numeric refuses them.
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || end != text.data() + text.size()) return Bad(text, "single-precision number");
      PutLe(bytes, v);
      return Status::Ok();
    }
    case kDbTypeR8: {
      double v;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || end != text.data() + text.size()) return Bad(text, "double-precision number");
      PutLe(bytes, v);
      return Status::Ok();
    }
    case kDbTypeCy: {
      Decimal d;
      if (!ParseDecimal(text, &d) || d.scale > 4) return Bad(text, "currency amount of at most 4 decimals");
      // The layout counts ten-thousandths, so the digits are filled up to four decimals: "12.5"
      // has the digits "125" and scale 1, and becomes 125000.
      std::string digits = d.digits + std::string(static_cast<size_t>(4 - d.scale), '0');
      unsigned __int128 v = 0;
      for (char c : digits) {
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Checked at each digit, so that a long text cannot overflow `v` either. The negative side
        // reaches one further, to 2^63.
        if (v > static_cast<unsigned __int128>(INT64_MAX) + (d.negative ? 1 : 0))
          return Bad(text, "currency amount that fits 64 bits");
      }
      // Negated in 128 bits, because 2^63 has no positive counterpart in int64_t.
      PutLe<int64_t>(bytes, d.negative ? static_cast<int64_t>(-static_cast<__int128>(v)) : static_cast<int64_t>(v));
      return Status::Ok();
    }
    case kDbTypeNumeric: {
      Decimal d;
      if (!ParseDecimal(text, &d)) return Bad(text, "decimal number (NaN and infinity are not carried)");
      // The scale counts too, as leading zeros are gone: "0.05" has one digit but scale 2, hence
      // precision 2. The 1 is for a plain zero, which has no digits left.
      const int precision = std::max({static_cast<int>(d.digits.size()), d.scale, 1});
      if (precision > kMaxNumericDigits)
        return Status::Error("the number " + std::string(text.substr(0, 60)) + " has " + std::to_string(precision) +
                             " digits; at most 38 are carried, and it is not rounded");
      unsigned __int128 v = 0;
      for (char c : d.digits) v = v * 10 + static_cast<unsigned>(c - '0');
      bytes->push_back(static_cast<char>(precision));
      bytes->push_back(static_cast<char>(d.scale));
      // The sign byte is 1 for positive and 0 for negative; a zero is always written as positive.
      bytes->push_back(d.negative && v != 0 ? 0 : 1);
      PutLe(bytes, static_cast<uint64_t>(v));
      PutLe(bytes, static_cast<uint64_t>(v >> 64));
      return Status::Ok();
    }
    case kDbTypeDbDate: {
      int y, m, d;
      // The exact length refuses anything after the date, such as " BC".
      if (text.size() != 10 || !ParseDate(text, &y, &m, &d)) return Bad(text, "date of the years 1 to 9999");
      PutLe<int16_t>(bytes, static_cast<int16_t>(y));
      PutLe<uint16_t>(bytes, static_cast<uint16_t>(m));
      PutLe<uint16_t>(bytes, static_cast<uint16_t>(d));
      return Status::Ok();
    }
    case kDbTypeDbTime: {
      int h, mi, s;
      uint32_t fraction;
      if (!ParseTime(text, 0, &h, &mi, &s, &fraction)) return Bad(text, "time of day");
      // The layout ends with the seconds, so a fraction is checked but not carried: "12:34:56.789"
      // becomes 12:34:56.
      for (int v : {h, mi, s}) PutLe<uint16_t>(bytes, static_cast<uint16_t>(v));
      return Status::Ok();
    }
    case kDbTypeDbTimestamp: {
      int y, m, d, h, mi, s;
      uint32_t fraction;
      // The length is tested first, as text[10] is read right after it.
      if (text.size() < 19 || text[10] != ' ' || !ParseDate(text, &y, &m, &d) ||
          !ParseTime(text, 11, &h, &mi, &s, &fraction))
        return Bad(text, "timestamp of the years 1 to 9999");
      PutLe<int16_t>(bytes, static_cast<int16_t>(y));
      for (int v : {m, d, h, mi, s}) PutLe<uint16_t>(bytes, static_cast<uint16_t>(v));
      // The fraction lands at byte 12, after six 2-byte fields, and completes the 16 bytes.
      PutLe<uint32_t>(bytes, fraction);
      return Status::Ok();
    }
    case kDbTypeBytes: {
      // The server's hex form is "\x" and two digits a byte, so the whole length is even; "\x"
      // alone is an empty byte string.
      if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2 != 0)
        return Bad(text, "byte string in hex");
      for (size_t i = 2; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return Bad(text, "byte string in hex");
        bytes->push_back(static_cast<char>(hi * 16 + lo));
      }
      return Status::Ok();
    }
    case kDbTypeStr:
      // The zero byte is part of the value, so an empty text is one byte long.
      bytes->assign(text);
      bytes->push_back('\0');
      return Status::Ok();
    default:
      return Status::Error("type " + std::to_string(type) + " is not carried");
  }
}

Status DecodeOleDbValue(int32_t type, std::string_view bytes, std::string* param, bool* binary) {
  *binary = false;
  param->clear();
  const size_t fixed = FixedLayoutLength(type);
  // Must come before the switch: the fixed cases read at set offsets without checking again.
  // Variable types have length 0 here and check themselves.
  if (fixed != 0 && bytes.size() != fixed)
    return Status::Error("a value of type " + std::to_string(type) + " has " + std::to_string(bytes.size()) +
                         " bytes where its layout has " + std::to_string(fixed));
  switch (type) {
    case kDbTypeI1: *param = std::to_string(GetLe<int8_t>(bytes, 0)); return Status::Ok();
    case kDbTypeUi1: *param = std::to_string(GetLe<uint8_t>(bytes, 0)); return Status::Ok();
    case kDbTypeI2: *param = std::to_string(GetLe<int16_t>(bytes, 0)); return Status::Ok();
    case kDbTypeUi2: *param = std::to_string(GetLe<uint16_t>(bytes, 0)); return Status::Ok();
    case kDbTypeBool: *param = GetLe<int16_t>(bytes, 0) != 0 ? "t" : "f"; return Status::Ok();
    case kDbTypeI4: *param = std::to_string(GetLe<int32_t>(bytes, 0)); return Status::Ok();
    case kDbTypeUi4: *param = std::to_string(GetLe<uint32_t>(bytes, 0)); return Status::Ok();
    case kDbTypeI8: *param = std::to_string(GetLe<int64_t>(bytes, 0)); return Status::Ok();
    case kDbTypeUi8: *param = std::to_string(GetLe<uint64_t>(bytes, 0)); return Status::Ok();
    case kDbTypeR4: *param = FloatText(GetLe<float>(bytes, 0)); return Status::Ok();
    case kDbTypeR8: *param = FloatText(GetLe<double>(bytes, 0)); return Status::Ok();
    case kDbTypeCy: {
      const int64_t v = GetLe<int64_t>(bytes, 0);
      // Widened before the sign is turned, since the lowest int64_t has no positive counterpart. A
      // value of -500 then becomes "-0.0500".
      const unsigned __int128 magnitude = v < 0 ? static_cast<unsigned __int128>(-static_cast<__int128>(v))
                                                : static_cast<unsigned __int128>(v);
      *param = PlaceScale(Uint128Text(magnitude), 4, v < 0);
      return Status::Ok();
    }
    case kDbTypeDecimal: {
      // Byte 2 is the scale and the top bit of byte 3 the sign. The 96-bit magnitude is split: its
      // high 32 bits stand at byte 4, before the low 64 at byte 8.
      const int scale = static_cast<uint8_t>(bytes[2]);
      const bool negative = (static_cast<uint8_t>(bytes[3]) & 0x80) != 0;
      if (scale > 28) return Status::Error("a decimal value has the scale " + std::to_string(scale) + ", above 28");
      const unsigned __int128 v = (static_cast<unsigned __int128>(GetLe<uint32_t>(bytes, 4)) << 64) |
                                  GetLe<uint64_t>(bytes, 8);
      *param = PlaceScale(Uint128Text(v), scale, negative && v != 0);
      return Status::Ok();
    }
    case kDbTypeNumeric: {
      // Read as signed, so that a byte above 127 shows as negative and is refused. The magnitude
      // follows at byte 3, its low half first.
      const int scale = static_cast<int8_t>(bytes[1]);
      if (scale < 0 || scale > kMaxNumericDigits)
        return Status::Error("a numeric value has the scale " + std::to_string(scale) + ", outside 0 to 38");
      const unsigned __int128 v =
          (static_cast<unsigned __int128>(GetLe<uint64_t>(bytes, 11)) << 64) | GetLe<uint64_t>(bytes, 3);
      *param = PlaceScale(Uint128Text(v), scale, bytes[2] == 0 && v != 0);
      return Status::Ok();
    }
    case kDbTypeDbDate: {
      const int y = GetLe<int16_t>(bytes, 0), m = GetLe<uint16_t>(bytes, 2), d = GetLe<uint16_t>(bytes, 4);
      if (!ValidDate(y, m, d)) return Status::Error("a date value is no date of the years 1 to 9999");
      char b[40];
      std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
      *param = b;
      return Status::Ok();
    }
    case kDbTypeDbTime: {
      const int h = GetLe<uint16_t>(bytes, 0), mi = GetLe<uint16_t>(bytes, 2), s = GetLe<uint16_t>(bytes, 4);
      if (!ValidTime(h, mi, s)) return Status::Error("a time value is no time of day");
      *param = TwoDigits(h) + ":" + TwoDigits(mi) + ":" + TwoDigits(s);
      return Status::Ok();
    }
    case kDbTypeDbTimestamp: {
      // This call also clears `param` and limits the fraction to 999999999, so the nine digits
      // appended below always hold it.
      if (!TimestampLayoutText(bytes, param)) return Status::Error("a timestamp value is no valid time");
      *param += '.';
      AppendDigits(GetLe<uint32_t>(bytes, 12), 9, param);
      return Status::Ok();
    }
    case kDbTypeBytes:
      param->assign(bytes);
      *binary = true;
      return Status::Ok();
    case kDbTypeStr:
      // The last byte must be the terminator and the only zero; an empty value is refused, as even
      // an empty text has its zero byte.
      if (bytes.empty() || bytes.back() != '\0')
        return Status::Error("a text value does not end with its terminating zero byte");
      if (bytes.substr(0, bytes.size() - 1).find('\0') != std::string_view::npos)
        return Status::Error("a text value holds a zero byte");
      param->assign(bytes.substr(0, bytes.size() - 1));
      return Status::Ok();
    case kDbTypeWstr:
      // The terminator is one whole UTF-16 unit, so both last bytes must be zero and the length
      // even.
      if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes[bytes.size() - 1] != 0 || bytes[bytes.size() - 2] != 0)
        return Status::Error("a UTF-16 text value does not end with its terminating zero");
      if (!Utf16ToUtf8(bytes.substr(0, bytes.size() - 2), param))
        return Status::Error("a UTF-16 text value is no valid text");
      return Status::Ok();
    default:
      return Status::Error("values of type " + std::to_string(type) + " cannot be written by this node");
  }
}

bool TimestampLayoutText(std::string_view bytes, std::string* text) {
  if (bytes.size() != 16) return false;
  const int y = GetLe<int16_t>(bytes, 0);
  const int m = GetLe<uint16_t>(bytes, 2), d = GetLe<uint16_t>(bytes, 4);
  const int h = GetLe<uint16_t>(bytes, 6), mi = GetLe<uint16_t>(bytes, 8), s = GetLe<uint16_t>(bytes, 10);
  // Everything is checked before `text` is touched, so a failure leaves it as it was, and a null
  // `text` makes this a pure test.
  if (!ValidDate(y, m, d) || !ValidTime(h, mi, s) || GetLe<uint32_t>(bytes, 12) > 999999999) return false;
  if (text == nullptr) return true;
  text->clear();
  AppendDigits(y, 4, text);
  *text += '-';
  AppendDigits(m, 2, text);
  *text += '-';
  AppendDigits(d, 2, text);
  *text += ' ';
  AppendDigits(h, 2, text);
  *text += ':';
  AppendDigits(mi, 2, text);
  *text += ':';
  AppendDigits(s, 2, text);
  return true;
}

}  // namespace kestrum
