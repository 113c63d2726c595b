#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/Vcomndlg/api/ivo_file_dialog.h"
#include "components/Vcomndlg/api/ivo_login.h"
#include "components/Vcomndlg/api/ivo_wait.h"
#include "platform/com/com_ptr.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum::test {

// A test that creates Vcomndlg's classes by class id from a registry store
// of its own.
class VcomndlgTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ComPtr<IvoLogin> NewLogin();
  ComPtr<IvoWait> NewWait();
  ComPtr<IvoFileDialog> NewFileDialog();

  ScopedRegistry registry_;
  TempDir dir_;
};

// A text property's value as UTF-8.
template <class I>
std::string Text(I* object, HRESULT (I::*get)(BSTR*)) {
  BSTR value = nullptr;
  EXPECT_EQ((object->*get)(&value), S_OK);
  std::string text = Utf8FromBstr(value);
  SysFreeString(value);
  return text;
}

template <class I>
void PutText(I* object, HRESULT (I::*put)(BSTR), const std::string& text) {
  EXPECT_EQ((object->*put)(BString::FromUtf8(text).get()), S_OK);
}

}  // namespace kestrum::test
