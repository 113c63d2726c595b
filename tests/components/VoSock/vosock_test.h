#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/VoSock/api/ivo_ftp_client.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum::test {

// Where the build put VoSock.
inline const char kVoSockPath[] = KESTRUM_VOSOCK_PATH;

// Registers the library file `path` by its own DllRegisterServer (or removes
// it with `unregister`); answers the entry point's result.
HRESULT RunRegistration(const std::string& path, bool unregister = false);

// A test that creates VoSock's classes. It uses the registration that
// scripts/test made, or registers the built library into a store of its
// own when run without it.
class VoSockTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new FTP client created by class identifier.
  ComPtr<IvoFTPClient> NewClient();

  std::unique_ptr<ScopedRegistry> own_registry_;
};

// A test of one FTP client: a new client for each test, a local directory,
// and calls of the client's methods with text arguments.
class FtpClientFixture : public VoSockTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  HRESULT Call(HRESULT (IvoFTPClient::*method)(BSTR), const std::string& arg);
  HRESULT Call(HRESULT (IvoFTPClient::*method)(BSTR, BSTR), const std::string& a, const std::string& b);

  ComPtr<IvoFTPClient> client_;
  TempDir local_;
};

// Puts `text` into a property setter of the client.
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
