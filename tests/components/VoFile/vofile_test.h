#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "components/VoFile/api/ivo_net_file.h"
#include "components/VoFile/api/ivo_shell_file.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "support/scoped_registry.h"

namespace kestrum::test {

// Where the build put VoFile.
inline const char kVoFilePath[] = KESTRUM_VOFILE_PATH;

// A test that creates VoFile's classes by class identifier. It uses the
// registration that scripts/test made, or registers the built library into
// a store of its own when run without it.
class VoFileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ComPtr<IvoShellFile> NewShellFile();
  ComPtr<IvoNetFile> NewNetFile();

  std::unique_ptr<ScopedRegistry> own_registry_;
};

// Puts `text` into a text property setter.
template <class I>
HRESULT PutText(I* object, HRESULT (I::*put)(BSTR), std::string_view text) {
  BString b = BString::FromUtf8(text);
  return (object->*put)(b.get());
}

// The value of a text property getter.
template <class I>
std::string GetText(I* object, HRESULT (I::*get)(BSTR*)) {
  BString b;
  EXPECT_EQ((object->*get)(b.Receive()), S_OK);
  EXPECT_NE(b.get(), nullptr);
  return b.Utf8();
}

}  // namespace kestrum::test
