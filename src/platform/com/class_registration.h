#pragma once

#include <string>

#include "platform/com/com_module.h"

namespace kestrum {

// The full path of the library file (or program) that holds this copy of
// the runtime; "" when it cannot be found.
std::string ThisLibraryPath();

// Writes the entries of every class of `module` into HKEY_CLASSES_ROOT, in
// table order, with `path` as the library file, then registers its type
// library. Answers the first failure (with error information saying what
// failed); entries already written stay.
HRESULT RegisterModule(const ComModule& module, const std::string& path);
// Removes, for every class, its two ProgID keys and its class key with all
// below it, then the type library's registration. Failures are passed over:
// always S_OK.
HRESULT UnregisterModule(const ComModule& module);

// Loads the component library file `path`, calls its DllRegisterServer (with
// `unregister` its DllUnregisterServer) and unloads it again; answers the
// entry point's result, whose error information stays on the thread for the
// caller to take. Without calling anything, answers CO_E_DLLNOTFOUND when
// the file cannot be loaded (*why then says why) and CO_E_ERRORINDLL when it
// lacks the entry point.
HRESULT CallRegistrationEntry(const std::string& path, bool unregister, std::string* why);

}  // namespace kestrum
