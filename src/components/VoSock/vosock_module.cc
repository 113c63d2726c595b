// The library's module and its four exported entry points, the only
// symbols VoSock exports (exports.map hides everything else).
#include "components/VoSock/vo_ftp_client.h"
#include "components/VoSock/vosock_type_library.h"
#include "platform/com/class_registration.h"
#include "platform/com/com_module.h"
#include "platform/com/com_object.h"

namespace kestrum {
namespace {

// The classes in registration order.
const ClassEntry kVoSockClasses[] = {
    {&CLSID_voFTPClient, "voFTPClient", &CreateComInstance<CvoFTPClient>},
};

ComModule vosock_module("VoSock", kVoSockTypeLibrary, kVoSockClasses);

}  // namespace
}  // namespace kestrum

#define KESTRUM_EXPORT extern "C" __attribute__((visibility("default")))

KESTRUM_EXPORT kestrum::HRESULT DllCanUnloadNow() { return kestrum::vosock_module.CanUnloadNow(); }

KESTRUM_EXPORT kestrum::HRESULT DllGetClassObject(const kestrum::CLSID& clsid,
                                                  const kestrum::IID& iid, void** object) {
  return kestrum::vosock_module.GetClassObject(clsid, iid, object);
}

KESTRUM_EXPORT kestrum::HRESULT DllRegisterServer() {
  try {
    return kestrum::RegisterModule(kestrum::vosock_module, kestrum::ThisLibraryPath());
  } catch (...) {
    return kestrum::E_FAIL;
  }
}

KESTRUM_EXPORT kestrum::HRESULT DllUnregisterServer() {
  try {
    kestrum::UnregisterModule(kestrum::vosock_module);
  } catch (...) {
  }
  return kestrum::S_OK;
}
