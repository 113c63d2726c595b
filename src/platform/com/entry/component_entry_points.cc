// The four entry points every component library exports (and the only
// symbols it exports): each calls the library's one ComModule, the static
// object its module file defines. Built into each component library, never
// into the platform library, so programs export none of them.
#include "platform/com/class_registration.h"
#include "platform/com/com_module.h"

namespace {

// A library without a module has no classes to give or register.
kestrum::ComModule* Module() { return kestrum::ComModule::Current(); }

}  // namespace

#define KESTRUM_EXPORT extern "C" __attribute__((visibility("default")))

KESTRUM_EXPORT kestrum::HRESULT DllCanUnloadNow() {
  return Module() ? Module()->CanUnloadNow() : kestrum::S_OK;
}

KESTRUM_EXPORT kestrum::HRESULT DllGetClassObject(const kestrum::CLSID& clsid,
                                                  const kestrum::IID& iid, void** object) {
  if (!object) return kestrum::E_POINTER;
  *object = nullptr;
  if (!Module()) return kestrum::CLASS_E_CLASSNOTAVAILABLE;
  return Module()->GetClassObject(clsid, iid, object);
}

KESTRUM_EXPORT kestrum::HRESULT DllRegisterServer() {
  if (!Module()) return kestrum::E_UNEXPECTED;
  try {
    return kestrum::RegisterModule(*Module(), kestrum::ThisLibraryPath());
  } catch (...) {
    return kestrum::E_FAIL;
  }
}

KESTRUM_EXPORT kestrum::HRESULT DllUnregisterServer() {
  if (!Module()) return kestrum::S_OK;
  try {
    kestrum::UnregisterModule(*Module());
  } catch (...) {
  }
  return kestrum::S_OK;
}
