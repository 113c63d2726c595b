/*
 * Starts the component runtime around each test, makes VoSock's classes creatable and hands out
 * FTP clients. The base fixture relies on an existing registration when the environment variable
 * is exactly "1", and otherwise registers the library itself. The client fixture adds one client
 * on top, and its two call helpers turn UTF-8 text into BSTR arguments.
 */
#include "vosock_test.h"

#include <cstdlib>

#include "platform/com/class_registration.h"
#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"

namespace kestrum::test {

HRESULT RunRegistration(const std::string& path, bool unregister) {
  std::string why;
  HRESULT hr = CallRegistrationEntry(path, unregister, &why);
  if (hr == CO_E_DLLNOTFOUND) ADD_FAILURE() << "cannot load " << path << ": " << why;
  return hr;
}

void VoSockTest::SetUp() {
  ASSERT_EQ(CoInitialize(), S_OK);
  const char* registered = std::getenv("KESTRUM_TEST_COMPONENTS_REGISTERED");
  if (!registered || std::string(registered) != "1") {
    own_registry_ = std::make_unique<ScopedRegistry>();
    ASSERT_EQ(RunRegistration(kVoSockPath), S_OK) << TakeErrorText();
  }
}

void VoSockTest::TearDown() { CoUninitialize(); }

ComPtr<IvoFTPClient> VoSockTest::NewClient() {
  ComPtr<IvoFTPClient> client;
  HRESULT hr = CoCreateInstance(CLSID_voFTPClient, nullptr, CLSCTX_INPROC_SERVER, IID_IvoFTPClient,
                                client.ReceiveVoid());
  EXPECT_EQ(hr, S_OK) << HresultName(hr) << ": " << TakeErrorText();
  return client;
}

void FtpClientFixture::SetUp() {
  VoSockTest::SetUp();
  client_ = NewClient();
  // A null client ends the set-up with a fatal failure, so Google Test skips the test body and
  // nothing calls through the null pointer.
  ASSERT_TRUE(client_);
}

void FtpClientFixture::TearDown() {
  // The client goes first: its release must run while the runtime is still up, and the base
  // TearDown shuts that down.
  client_.Reset();
  VoSockTest::TearDown();
}

HRESULT FtpClientFixture::Call(HRESULT (IvoFTPClient::*method)(BSTR), const std::string& arg) {
  BString b = BString::FromUtf8(arg);
  return (client_.get()->*method)(b.get());
}

HRESULT FtpClientFixture::Call(HRESULT (IvoFTPClient::*method)(BSTR, BSTR), const std::string& a,
                               const std::string& b) {
  BString x = BString::FromUtf8(a), y = BString::FromUtf8(b);
  return (client_.get()->*method)(x.get(), y.get());
}

}  // namespace kestrum::test
