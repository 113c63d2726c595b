/*
 * Registers and unregisters a module's component classes in the registry, and runs the same entry
 * points in other library files. RegisterModule opens the class root, writes the keys of its
 * classes one by one and registers the type library last. UnregisterModule derives the same key
 * names through NamesOf and deletes them. CallRegistrationEntry instead loads a library by path
 * and lets that library do its own work.
 */
#include "platform/com/class_registration.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "platform/com/class_root.h"
#include "platform/com/error_info.h"
#include "platform/com/type_library.h"

namespace kestrum {
namespace {

// Any object of this copy will do: dladdr names the file that holds it.
const int here = 0;

// Registering and unregistering both take their key names from here; a name changed for one alone
// would leave keys behind.
struct ClassNames {
  std::string progid;       // "VoSock.voFTPClient.1"
  std::string independent;  // "VoSock.voFTPClient"
  std::string title;        // "voFTPClient Class"
  std::string clsid_key;    // "CLSID\{...}"
};

// The version suffix is fixed at ".1", so the versioned and the independent name differ only by
// it.
ClassNames NamesOf(const ComModule& module, const ClassEntry& entry) {
  ClassNames n;
  n.independent = std::string(module.word()) + "." + entry.name;
  n.progid = n.independent + ".1";
  n.title = std::string(entry.name) + " Class";
  n.clsid_key = "CLSID\\" + FormatGuid(*entry.clsid);
  return n;
}

// The first failed step makes the later ones fall through and its status is returned. Nothing is
// rolled back, so keys written before it remain.
Status RegisterClass(RegistryStore& store, const ComModule& module, const ClassEntry& entry,
                     const std::string& path) {
  ClassNames n = NamesOf(module, entry);
  std::string clsid = FormatGuid(*entry.clsid);
  Status s = WriteClassRootDefault(store, n.progid, n.title);
  if (s.ok()) s = WriteClassRootDefault(store, n.progid + "\\CLSID", clsid);
  if (s.ok()) s = WriteClassRootDefault(store, n.independent, n.title);
  if (s.ok()) s = WriteClassRootDefault(store, n.independent + "\\CLSID", clsid);
  // CurVer leads from the independent name to the versioned one.
  if (s.ok()) s = WriteClassRootDefault(store, n.independent + "\\CurVer", n.progid);
  // The class key is written anew, so that registering twice leaves one set
  // of values; the CLSID key above it stays.
  if (s.ok()) s = store.DeleteKey(HKEY_CLASSES_ROOT, n.clsid_key).status();
  // What follows goes below the key just deleted, so new values for the class key belong after
  // this point; written earlier, they would be lost.
  if (s.ok()) s = WriteClassRootDefault(store, n.clsid_key, n.title);
  if (s.ok()) s = WriteClassRootDefault(store, n.clsid_key + "\\ProgID", n.progid);
  if (s.ok())
    s = WriteClassRootDefault(store, n.clsid_key + "\\VersionIndependentProgID", n.independent);
  // This key gets no value; its presence alone is the mark.
  if (s.ok()) s = store.CreateKey(HKEY_CLASSES_ROOT, n.clsid_key + "\\Programmable");
  if (s.ok()) s = WriteClassRootDefault(store, n.clsid_key + "\\InprocServer32", path);
  // A named value beside the default one, which holds the library path.
  if (s.ok())
    s = store.SetValue(HKEY_CLASSES_ROOT, n.clsid_key + "\\InprocServer32", "ThreadingModel",
                       "Apartment");
  // Refers to the library that RegisterModule registers after the classes.
  if (s.ok())
    s = WriteClassRootDefault(store, n.clsid_key + "\\TypeLib",
                              FormatGuid(module.library().libid));
  return s;
}

}  // namespace

std::string ThisLibraryPath() {
  Dl_info info;
  // dladdr answers 0 on failure, unlike most calls here.
  if (!dladdr(&here, &info) || !info.dli_fname) return std::string();
  char full[PATH_MAX];
  // When the path cannot be resolved, the loader's own name for the file is used, which may be
  // relative.
  if (!realpath(info.dli_fname, full)) return info.dli_fname;
  return full;
}

HRESULT RegisterModule(const ComModule& module, const std::string& path) {
  // ThisLibraryPath answers an empty path when it fails; stopping here leaves the registry
  // untouched.
  if (path.empty())
    return ReportError(IID_NULL, u"",
                       std::string("The file of component library ") + module.word() +
                           " cannot be found, so it cannot be registered",
                       E_UNEXPECTED);
  Result<std::shared_ptr<RegistryStore>> store = OpenClassRoot();
  if (!store.ok())
    return ReportError(IID_NULL, u"",
                       std::string("Registering ") + module.word() +
                           " failed: " + store.status().message(),
                       REGDB_E_WRITEREGDB);
  for (const ClassEntry& entry : module.classes()) {
    Status s = RegisterClass(**store, module, entry, path);
    if (!s.ok())
      return ReportError(IID_NULL, u"",
                         "Registering class " + NamesOf(module, entry).progid +
                             " failed: " + s.message(),
                         REGDB_E_WRITEREGDB);
  }
  // Reached only when no class failed, so a failure above leaves the type library unregistered.
  return RegisterTypeLibrary(module.library(), path);
}

HRESULT CallRegistrationEntry(const std::string& path, bool unregister, std::string* why) {
  // RTLD_NOW makes unresolved symbols fail here and not in the middle of the entry point;
  // RTLD_LOCAL keeps the library's symbols out of later symbol lookups by others.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Read at once, since a further dl call can replace the text; it may also be null.
    const char* text = dlerror();
    if (why) *why = text ? text : "unknown reason";
    return CO_E_DLLNOTFOUND;
  }
  using EntryPoint = HRESULT (*)();
  auto entry = reinterpret_cast<EntryPoint>(
      dlsym(handle, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
  // The result is kept before dlclose, after which the entry point's code may no longer be mapped.
  HRESULT hr = entry ? entry() : CO_E_ERRORINDLL;
  dlclose(handle);
  return hr;
}

HRESULT UnregisterModule(const ComModule& module) {
  Result<std::shared_ptr<RegistryStore>> store = OpenClassRoot();
  // If the store cannot be opened, the class keys are skipped but the type library is still tried.
  if (store.ok()) {
    for (const ClassEntry& entry : module.classes()) {
      ClassNames n = NamesOf(module, entry);
      (*store)->DeleteKey(HKEY_CLASSES_ROOT, n.progid);
      (*store)->DeleteKey(HKEY_CLASSES_ROOT, n.independent);
      (*store)->DeleteKey(HKEY_CLASSES_ROOT, n.clsid_key);
    }
  }
  UnregisterTypeLibrary(module.library());
  return S_OK;
}

}  // namespace kestrum
