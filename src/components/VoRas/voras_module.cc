// The library's module and its four exported entry points, the only
// symbols VoRas exports (exports.map hides everything else).
#include "components/VoRas/vo_ras_conn.h"
#include "components/VoRas/voras_type_library.h"
#include "platform/com/class_registration.h"
#include "platform/com/com_module.h"
#include "platform/com/com_object.h"

namespace kestrum {
namespace {

// The classes in registration order.
const ClassEntry kVoRasClasses[] = {
    {&CLSID_voRasConn, "voRasConn", &CreateComInstance<CvoRasConn>},
};

ComModule voras_module("VoRas", kVoRasTypeLibrary, kVoRasClasses);

}  // namespace
}  // namespace kestrum

#define KESTRUM_EXPORT extern "C" __attribute__((visibility("default")))

KESTRUM_EXPORT kestrum::HRESULT DllCanUnloadNow() { return kestrum::voras_module.CanUnloadNow(); }

KESTRUM_EXPORT kestrum::HRESULT DllGetClassObject(const kestrum::CLSID& clsid,
                                                  const kestrum::IID& iid, void** object) {
  return kestrum::voras_module.GetClassObject(clsid, iid, object);
}

KESTRUM_EXPORT kestrum::HRESULT DllRegisterServer() {
  try {
    return kestrum::RegisterModule(kestrum::voras_module, kestrum::ThisLibraryPath());
  } catch (...) {
    return kestrum::E_FAIL;
  }
}

KESTRUM_EXPORT kestrum::HRESULT DllUnregisterServer() {
  try {
    kestrum::UnregisterModule(kestrum::voras_module);
  } catch (...) {
  }
  return kestrum::S_OK;
}
