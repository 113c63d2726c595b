/*
 * Calls the library's registration entry and turns the outcome into one text for the test.
 */
#include "support/component_registration.h"

#include "platform/com/class_registration.h"
#include "platform/com/error_info.h"
#include "platform/com/hresult.h"

namespace kestrum::test {

std::string RegisterComponentLibrary(const std::string& path) {
  std::string why;
  HRESULT hr = CallRegistrationEntry(path, /*unregister=*/false, &why);
  // Handled first because `why` holds the loading error only until the lines below overwrite it.
  if (hr == CO_E_DLLNOTFOUND) return "cannot load " + path + ": " + why;
  if (SUCCEEDED(hr)) return "";
  why = path + ": DllRegisterServer answered " + HresultName(hr);
  std::string text = TakeErrorText();
  if (!text.empty()) why += ": " + text;
  return why;
}

}  // namespace kestrum::test
