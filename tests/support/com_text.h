#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/com/bstr.h"

namespace kestrum::test {

// A text property's value as UTF-8; a getter that fails fails the test.
template <class I>
std::string Text(I* object, HRESULT (I::*get)(BSTR*)) {
  BSTR value = nullptr;
  EXPECT_EQ((object->*get)(&value), S_OK);
  std::string text = Utf8FromBstr(value);
  SysFreeString(value);
  return text;
}

// Puts a UTF-8 text into a text property; a setter that fails fails the test.
template <class I>
void PutText(I* object, HRESULT (I::*put)(BSTR), const std::string& text) {
  EXPECT_EQ((object->*put)(BString::FromUtf8(text).get()), S_OK);
}

}  // namespace kestrum::test
