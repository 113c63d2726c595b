/*
 * Gives the VoFile tests a running component runtime, a registration to find the library by, and
 * creators that go through the class identifiers rather than linking to the classes.
 */
#include "vofile_test.h"

#include <cstdlib>

#include "platform/com/class_registration.h"
#include "platform/com/com_runtime.h"

namespace kestrum::test {

void VoFileTest::SetUp() {
  ASSERT_EQ(CoInitialize(), S_OK);
  const char* registered = std::getenv("KESTRUM_TEST_COMPONENTS_REGISTERED");
  // Unset, empty or any value other than "1" means the test registers the library itself.
  if (!registered || std::string(registered) != "1") {
    own_registry_ = std::make_unique<ScopedRegistry>();
    std::string why;
    ASSERT_EQ(CallRegistrationEntry(kVoFilePath, false, &why), S_OK) << why << TakeErrorText();
  }
}

void VoFileTest::TearDown() { CoUninitialize(); }

ComPtr<IvoShellFile> VoFileTest::NewShellFile() {
  ComPtr<IvoShellFile> object;
  HRESULT hr = CoCreateInstance(CLSID_voShellFile, nullptr, CLSCTX_INPROC_SERVER, IID_IvoShellFile,
                                object.ReceiveVoid());
  // A fatal ASSERT needs a void function, so a failed creation is recorded here and the pointer
  // still returned.
  EXPECT_EQ(hr, S_OK) << HresultName(hr) << ": " << TakeErrorText();
  return object;
}

ComPtr<IvoNetFile> VoFileTest::NewNetFile() {
  ComPtr<IvoNetFile> object;
  HRESULT hr = CoCreateInstance(CLSID_voNetFile, nullptr, CLSCTX_INPROC_SERVER, IID_IvoNetFile,
                                object.ReceiveVoid());
  EXPECT_EQ(hr, S_OK) << HresultName(hr) << ": " << TakeErrorText();
  return object;
}

}  // namespace kestrum::test
