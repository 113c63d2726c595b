/*
 * Builds the text of activity log lines. Line joins the fields and passes message and parameter
 * through LogText, so the CR LF it appends is the only line break they can meet; the time goes in
 * as stored.
 */
#include "engine/services/log_entry.h"

#include <cstdio>

namespace kestrum {

std::string LogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char hex[8];
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because with a signed char the UTF-8 bytes from 0x80 up would be negative and pass
    // the test for control characters below 0x20.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
      out += hex;
      ++i;
    } else if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      // E2 80 A8 is U+2028 and E2 80 A9 is U+2029; the loop's own step passes the third byte.
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string CLogEntry::Line() const {
  std::string line = time;
  line += "; ";
  line += std::to_string(jobId);
  line += "; ";
  line += LogText(message);
  line += "; ";
  if (parameter) line += LogText(*parameter);
  line += "\r\n";
  return line;
}

std::string TimeText(std::time_t t) {
  // Spelled out rather than taken from the locale: the log's readers expect
  // these names on every machine.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&t, &local);
  char buf[64];
  // tm_year counts from 1900, so 126 prints as 2026.
  const int n = std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %d", kDays[local.tm_wday % 7],
                              kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec, local.tm_year + 1900);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace kestrum
