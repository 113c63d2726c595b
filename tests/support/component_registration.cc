#include "support/component_registration.h"

#include <dlfcn.h>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/hresult.h"

namespace kestrum::test {

std::string RegisterComponentLibrary(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return "cannot load " + path + ": " + dlerror();
  using EntryPoint = HRESULT (*)();
  auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, "DllRegisterServer"));
  HRESULT hr = entry ? entry() : E_FAIL;
  std::string why;
  if (FAILED(hr)) {
    why = path + ": DllRegisterServer answered " + HresultName(hr);
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Receive()) == S_OK) {
      BString text;
      info->GetDescription(text.Receive());
      why += ": " + text.Utf8();
    }
  }
  dlclose(handle);
  return why;
}

}  // namespace kestrum::test
