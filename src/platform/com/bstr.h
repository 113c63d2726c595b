#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum {

// A length-prefixed UTF-16 string as the automation protocol hands texts
// around: the pointer addresses the first character; a 32-bit byte count
// precedes it and a zero character follows it. Null is a valid, absent text.
// Whoever receives one frees it with SysFreeString.
using BSTR = char16_t*;

// A new string of `length` characters copied from `text` (zeroes when
// `text` is null); null when memory runs out.
BSTR SysAllocStringLen(const char16_t* text, uint32_t length);
// A new copy of the zero-terminated `text`; null for a null `text`.
BSTR SysAllocString(const char16_t* text);
// Frees `s`; null is allowed.
void SysFreeString(BSTR s);
// The number of characters of `s` (embedded zeroes included); 0 for null.
uint32_t SysStringLen(BSTR s);

// A new string holding `utf8` as UTF-16; bytes that are not UTF-8 become
// U+FFFD. Null when memory runs out.
BSTR BstrFromUtf8(std::string_view utf8);
// The UTF-8 form of `s` up to its first zero character, as a text handed to
// the operating system ends there; "" for null. Unpaired surrogates become
// U+FFFD.
std::string Utf8FromBstr(const char16_t* s);
// The UTF-8 form of `length` UTF-16 characters.
std::string Utf8FromUtf16(const char16_t* text, size_t length);
// The UTF-16 form of `utf8`; bytes that are not UTF-8 become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);

// Owns one BSTR and frees it when it goes.
class BString final {
 public:
  BString() = default;
  // Takes ownership of `s`.
  explicit BString(BSTR s) : s_(s) {}
  // A copy of `utf8`.
  static BString FromUtf8(std::string_view utf8) { return BString(BstrFromUtf8(utf8)); }
  ~BString() { SysFreeString(s_); }
  BString(BString&& other) noexcept : s_(other.Detach()) {}
  BString& operator=(BString&& other) noexcept {
    if (this != &other) Reset(other.Detach());
    return *this;
  }
  BString(const BString&) = delete;
  BString& operator=(const BString&) = delete;

  BSTR get() const { return s_; }
  // Frees the held string and holds `s` instead.
  void Reset(BSTR s = nullptr) {
    SysFreeString(s_);
    s_ = s;
  }
  // Hands the string to the caller, who frees it.
  BSTR Detach() {
    BSTR s = s_;
    s_ = nullptr;
    return s;
  }
  // For out parameters: frees the held string and answers the slot to fill.
  BSTR* Receive() {
    Reset();
    return &s_;
  }
  uint32_t size() const { return SysStringLen(s_); }
  std::string Utf8() const { return Utf8FromBstr(s_); }

 private:
  BSTR s_ = nullptr;
};

}  // namespace kestrum
