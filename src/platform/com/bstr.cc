/*
 * Allocates length-prefixed UTF-16 strings and converts between UTF-8 and UTF-16. A string is one
 * malloc block holding the byte count, the characters and a closing zero; callers get the address
 * of the characters, so freeing and measuring step back over the count. BstrFromUtf8 decodes into
 * a temporary wide string and then copies it into such a block. Malformed text is replaced during
 * conversion, not reported.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace kestrum {
namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[*at], advancing *at; an invalid byte
// gives U+FFFD and advances by one.
char32_t DecodeUtf8(std::string_view text, size_t* at) {
  // The cast matters where char is signed: a byte from 0x80 up would be negative and pass as ASCII
  // below.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(*at);
  if (b0 < 0x80) {
    ++*at;
    return b0;
  }
  size_t n;
  char32_t cp, min;
  // The lead byte gives the sequence length n, its own payload bits and min, the smallest code
  // point that needs n bytes. E2 82 AC starts with cp 2, grows to 0x82 and ends as 0x20AC.
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++*at;
    return kReplacement;
  }
  // A sequence cut off by the end of the text consumes one byte only, so the rest is looked at
  // again: a final E2 82 gives two replacements.
  if (*at + n > text.size()) {
    ++*at;
    return kReplacement;
  }
  for (size_t i = 1; i < n; ++i) {
    unsigned char b = byte(*at + i);
    if ((b & 0xC0) != 0x80) {
      ++*at;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values past the Unicode range and
  // encoded surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++*at;
    return kReplacement;
  }
  *at += n;
  return cp;
}

void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
  // Keeps the whole block within 32 bits: 2147483644 characters take 4294967288 bytes, and prefix
  // and terminator add 6.
  constexpr uint32_t kMaxChars = (std::numeric_limits<uint32_t>::max() - kPrefix) / 2 - 1;
  if (length > kMaxChars) return nullptr;
  size_t bytes = static_cast<size_t>(length) * sizeof(char16_t);
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
  if (!block) return nullptr;
  // The stored count is in bytes and leaves out the terminator.
  uint32_t count = static_cast<uint32_t>(bytes);
  std::memcpy(block, &count, kPrefix);
  char16_t* chars = reinterpret_cast<char16_t*>(block + kPrefix);
  if (text)
    std::memcpy(chars, text, bytes);
  else
    std::memset(chars, 0, bytes);
  chars[length] = u'\0';
  return chars;
}

BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  size_t n = std::char_traits<char16_t>::length(text);
  // Checked before the cast, which would otherwise cut the length down silently.
  if (n > std::numeric_limits<uint32_t>::max()) return nullptr;
  return SysAllocStringLen(text, static_cast<uint32_t>(n));
}

void SysFreeString(BSTR s) {
  // The block starts at the count, so only pointers made by SysAllocStringLen may come here.
  if (s) std::free(reinterpret_cast<char*>(s) - kPrefix);
}

uint32_t SysStringLen(BSTR s) {
  if (!s) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const char*>(s) - kPrefix, kPrefix);
  return bytes / sizeof(char16_t);
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  // Enough for the worst case: a sequence never gives more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  size_t at = 0;
  while (at < utf8.size()) {
    char32_t cp = DecodeUtf8(utf8, &at);
    if (cp >= 0x10000) {
      // U+1F600 becomes 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

BSTR BstrFromUtf8(std::string_view utf8) {
  std::u16string wide = Utf16FromUtf8(utf8);
  if (wide.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
  // Empty input gives an allocated string of length 0, not null.
  return SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
}

std::string Utf8FromUtf16(const char16_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    // The bound on i + 1 keeps a high surrogate at the very end from reading past the text; it is
    // then replaced as unpaired.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

std::string Utf8FromBstr(const char16_t* s) {
  if (!s) return std::string();
  return Utf8FromUtf16(s, std::char_traits<char16_t>::length(s));
}

}  // namespace kestrum
