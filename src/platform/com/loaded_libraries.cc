/*
 * Creates component objects out of shared libraries that are opened on first use and then found
 * again by path. CreateInstance gets the library from LoadLocked, asks its exported entry point
 * for a class factory and lets the factory build the object, all under one mutex. FreeUnused takes
 * the same mutex and closes the libraries that answer S_OK when asked whether they can go.
 */
#include "platform/com/loaded_libraries.h"

#include <dlfcn.h>

#include "platform/com/class_factory.h"
#include "platform/com/error_info.h"
#include "platform/com/guid.h"

namespace kestrum {
namespace {

using GetClassObjectFn = HRESULT (*)(const CLSID&, const IID&, void**);
using CanUnloadNowFn = HRESULT (*)();

}  // namespace

struct LoadedLibraries::Library {
  std::string path;
  void* handle;
  GetClassObjectFn get_class_object;
  CanUnloadNowFn can_unload_now;
};

LoadedLibraries& LoadedLibraries::Instance() {
  // Never destroyed: libraries stay loaded until the process ends, and
  // objects may be released by other static destructors.
  static auto* table = new LoadedLibraries;
  return *table;
}

// The caller must hold mu_. Paths are compared as text, so two spellings of one file get two
// entries. On failure the result is null and *hr is set; on success *hr is left as it was.
LoadedLibraries::Library* LoadedLibraries::LoadLocked(const std::string& path, HRESULT* hr) {
  for (auto& lib : libraries_)
    if (lib->path == path) return lib.get();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so it is called once and the pointer kept.
    const char* why = dlerror();
    *hr = ReportError(IID_NULL, u"",
                      "The component library " + path + " cannot be loaded: " +
                          (why ? why : "unknown reason"),
                      CO_E_DLLNOTFOUND);
    return nullptr;
  }
  auto get = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
  auto can = reinterpret_cast<CanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
  if (!get || !can) {
    // The handle is not in libraries_ yet, so it has to be given back here.
    dlclose(handle);
    *hr = ReportError(IID_NULL, u"",
                      "The file " + path +
                          " is no component library: it lacks DllGetClassObject or "
                          "DllCanUnloadNow",
                      CO_E_ERRORINDLL);
    return nullptr;
  }
  libraries_.push_back(std::make_unique<Library>(Library{path, handle, get, can}));
  return libraries_.back().get();
}

HRESULT LoadedLibraries::CreateInstance(const std::string& path, const CLSID& clsid,
                                        IUnknown* outer, const IID& iid, void** object) {
  std::lock_guard<std::mutex> lock(mu_);
  HRESULT hr = S_OK;
  Library* lib = LoadLocked(path, &hr);
  if (!lib) return hr;
  IClassFactory* factory = nullptr;
  hr = lib->get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  // The library's own code is passed on and only the text is added; the library stays in the
  // table.
  if (FAILED(hr))
    return ReportError(IID_NULL, u"",
                       "The component library " + path + " does not offer the class " +
                           FormatGuid(clsid) + " registered for it",
                       hr);
  hr = factory->CreateInstance(outer, iid, object);
  // The factory reference is dropped whether or not the creation succeeded.
  factory->Release();
  return hr;
}

void LoadedLibraries::FreeUnused() {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = libraries_.begin(); it != libraries_.end();) {
    if ((*it)->can_unload_now() == S_OK) {
      dlclose((*it)->handle);
      it = libraries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kestrum
