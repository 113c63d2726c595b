/*
 * Starts COM for each VoConfig test, sees to it that the library is registered, and creates its
 * objects by class id. The creators rely on that registration, so SetUp has to come first;
 * TearDown balances its CoInitialize.
 */
#include "voconfig_test.h"

#include <cstdlib>
#include <string>

#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "support/component_registration.h"

namespace kestrum::test {

namespace {

template <class I>
ComPtr<I> Create(const CLSID& clsid, const IID& iid) {
  ComPtr<I> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.ReceiveVoid());
  EXPECT_EQ(hr, S_OK) << HresultName(hr) << ": " << TakeErrorText();
  return object;
}

}  // namespace

void VoConfigTest::SetUp() {
  ASSERT_EQ(CoInitialize(), S_OK);
  const char* registered = std::getenv("KESTRUM_TEST_COMPONENTS_REGISTERED");
  // Only the exact value "1" counts as registered. When the variable is unset or holds anything
  // else, the test makes its own store, and it does so before registering, so that the entries
  // land there.
  if (!registered || std::string(registered) != "1") {
    ownRegistry_ = std::make_unique<ScopedRegistry>();
    ASSERT_EQ(RegisterComponentLibrary(KESTRUM_VOCONFIG_PATH), "");
  }
}

void VoConfigTest::TearDown() { CoUninitialize(); }

ComPtr<IvoJobNumberDlg> VoConfigTest::NewJobNumber() {
  return Create<IvoJobNumberDlg>(CLSID_voJobNumberDlg, IID_IvoJobNumberDlg);
}
ComPtr<IvoLogTextDlg> VoConfigTest::NewLogText() { return Create<IvoLogTextDlg>(CLSID_voLogTextDlg, IID_IvoLogTextDlg); }
ComPtr<IvoTransportDlg> VoConfigTest::NewFtpTransport() {
  return Create<IvoTransportDlg>(CLSID_voFTPTransportDlg, IID_IvoFTPTransportDlg);
}
ComPtr<IvoTransportDlg> VoConfigTest::NewFileTransport() {
  return Create<IvoTransportDlg>(CLSID_voFileTransportDlg, IID_IvoFileTransportDlg);
}

// Taking the getter as a member pointer lets one helper read any of the text properties; a failing
// getter is reported but does not stop the test.
std::string TextOf(IvoTransportDlg* dlg, HRESULT (IvoTransportDlg::*get)(BSTR*)) {
  BString text;
  EXPECT_EQ((dlg->*get)(text.Receive()), S_OK);
  return text.Utf8();
}

}  // namespace kestrum::test
