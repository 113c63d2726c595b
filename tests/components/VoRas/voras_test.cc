/*
 * Drives VoRas through COM for the tests: the library is registered in the fixture's own registry
 * store and the fake dial-up is set up before a test makes its connection. The text helpers take a
 * property as a member pointer and convert between UTF-8 and BSTR.
 */
#include "voras_test.h"

#include "platform/com/class_registration.h"
#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "platform/com/hresult.h"

namespace kestrum::test {

void VoRasTest::SetUp() {
  ASSERT_EQ(CoInitialize(), S_OK);
  std::string why;
  ASSERT_EQ(CallRegistrationEntry(kVoRasPath, false, &why), S_OK) << why << TakeErrorText();
  dialup_ = std::make_unique<FakeDialup>(kFakePppdPath);
}

void VoRasTest::TearDown() {
  dialup_.reset();
  CoUninitialize();
}

ComPtr<IvoRasConn> VoRasTest::NewConn(const std::string& entry) {
  ComPtr<IvoRasConn> conn;
  HRESULT hr = CoCreateInstance(CLSID_voRasConn, nullptr, CLSCTX_INPROC_SERVER, IID_IvoRasConn,
                                conn.ReceiveVoid());
  EXPECT_EQ(hr, S_OK) << HresultName(hr) << ": " << TakeErrorText();
  if (conn && !entry.empty()) {
    EXPECT_EQ(PutText(conn.get(), &IvoRasConn::put_Entry, entry), S_OK);
  }
  return conn;
}

HRESULT PutText(IvoRasConn* conn, HRESULT (IvoRasConn::*put)(BSTR), std::string_view text) {
  // The BSTR lives only until b goes out of scope, so a setter must copy what it keeps.
  BString b = BString::FromUtf8(text);
  return (conn->*put)(b.get());
}

std::string GetText(IvoRasConn* conn, HRESULT (IvoRasConn::*get)(BSTR*)) {
  BString b;
  EXPECT_EQ((conn->*get)(b.Receive()), S_OK);
  EXPECT_NE(b.get(), nullptr);
  return b.Utf8();
}

}  // namespace kestrum::test
