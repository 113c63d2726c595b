/*
 * Starts COM, registers the Vcomndlg library through its registration entry and creates its login,
 * wait and file dialog objects by class id. The creators work only after SetUp has registered the
 * library, because they pass CoCreateInstance nothing but ids.
 */
#include "vcomndlg_test.h"

#include "platform/com/class_registration.h"
#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"

namespace kestrum::test {

void VcomndlgTest::SetUp() {
  ASSERT_EQ(CoInitialize(), S_OK);
  std::string why;
  ASSERT_EQ(CallRegistrationEntry(KESTRUM_VCOMNDLG_PATH, false, &why), S_OK) << why << TakeErrorText();
}

void VcomndlgTest::TearDown() { CoUninitialize(); }

namespace {
template <class I>
ComPtr<I> Create(const CLSID& clsid, const IID& iid) {
  ComPtr<I> object;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.ReceiveVoid());
  // This check is non-fatal: after a failed creation the caller still receives the pointer and has
  // to test it.
  EXPECT_EQ(hr, S_OK) << TakeErrorText();
  return object;
}
}  // namespace

ComPtr<IvoLogin> VcomndlgTest::NewLogin() { return Create<IvoLogin>(CLSID_voLogin, IID_IvoLogin); }
ComPtr<IvoWait> VcomndlgTest::NewWait() { return Create<IvoWait>(CLSID_voWait, IID_IvoWait); }
ComPtr<IvoFileDialog> VcomndlgTest::NewFileDialog() {
  return Create<IvoFileDialog>(CLSID_voFileDialog, IID_IvoFileDialog);
}

}  // namespace kestrum::test
