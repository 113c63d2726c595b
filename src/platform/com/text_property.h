#pragma once

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

namespace kestrum {

// A text property of a component object: it holds no string until one is
// put, and each get hands out a fresh copy.
class TextProperty final {
 public:
  TextProperty() = default;
  TextProperty(const TextProperty&) = delete;
  TextProperty& operator=(const TextProperty&) = delete;

  // A new copy for the caller, who frees it; an empty string (never null)
  // when the property holds none.
  HRESULT Get(BSTR* out) const;
  // Keeps a copy of `value` up to its first zero character; null leaves the
  // property holding no string.
  HRESULT Put(BSTR value);

  bool IsSet() const { return value_.get() != nullptr; }
  // The held text as UTF-8; "" when there is none.
  std::string Utf8() const { return value_.Utf8(); }

 private:
  BString value_;
};

}  // namespace kestrum
