#include "vosock_test.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"

namespace kestrum::test {

HRESULT RunRegistration(const std::string& path, bool unregister) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
    return E_FAIL;
  }
  using EntryPoint = HRESULT (*)();
  auto entry = reinterpret_cast<EntryPoint>(
      dlsym(handle, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
  HRESULT hr = entry ? entry() : E_FAIL;
  dlclose(handle);
  return hr;
}

std::string TakeErrorText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Receive()) != S_OK) return "";
  BString text;
  info->GetDescription(text.Receive());
  return text.Utf8();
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
  ASSERT_TRUE(client_);
}

void FtpClientFixture::TearDown() {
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
