// register_component: registers component libraries into the registry
// store (KESTRUM_REGISTRY), or removes their registration with -u, by
// calling the library's own DllRegisterServer or DllUnregisterServer.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/com/class_registration.h"
#include "platform/com/error_info.h"
#include "platform/com/hresult.h"
#include "platform/registry_store.h"
#include "platform/status.h"

namespace kestrum {
namespace {

// Returns 2 for Main to hand on as the exit status, distinct from the 1 of a failed run.
int Usage() {
  std::fprintf(stderr,
               "usage: register_component [-u] LIBRARY...\n"
               "  Registers each component library into the registry store named by\n"
               "  KESTRUM_REGISTRY; -u removes the registration instead.\n");
  return 2;
}

// Runs the entry point of one library; answers whether it succeeded.
bool Run(const char* file, bool unregister) {
  char full[PATH_MAX];
  // The loader gets an absolute path with links resolved. A name that does not exist already fails
  // here, with errno giving the reason, before any library code runs.
  if (!realpath(file, full)) {
    std::fprintf(stderr, "register_component: %s: %s\n", file, ErrnoText(errno).c_str());
    return false;
  }
  const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  std::string why;
  HRESULT hr = CallRegistrationEntry(full, unregister, &why);
  if (hr == CO_E_DLLNOTFOUND) {
    std::fprintf(stderr, "register_component: %s cannot be loaded: %s\n", full, why.c_str());
  } else if (hr == CO_E_ERRORINDLL) {
    std::fprintf(stderr, "register_component: %s has no %s: it is no component library\n", full,
                 name);
  } else if (FAILED(hr)) {
    // For any other failure the text comes from TakeErrorText and replaces what the call left in
    // `why`; when it is empty, the colon before it is dropped too.
    why = TakeErrorText();
    std::fprintf(stderr, "register_component: %s of %s failed (%s)%s%s\n", name, full,
                 HresultName(hr), why.empty() ? "" : ": ", why.c_str());
  }
  return SUCCEEDED(hr);
}

// Exits with 0 when every library succeeded, 1 when the store path is unknown or a library failed,
// 2 on wrong usage. A failing library does not keep the ones after it from being tried.
int Main(int argc, char** argv) {
  bool unregister = false;
  int first = 1;
  if (first < argc && (std::strcmp(argv[first], "-u") == 0 ||
                       std::strcmp(argv[first], "--unregister") == 0)) {
    unregister = true;
    ++first;
  }
  // One option at most: "-u -x lib" ends in the usage text, as does "-u" with no library after it.
  if (first >= argc || argv[first][0] == '-') return Usage();
  // Asked for before the first library runs, so an error here ends the tool with nothing
  // registered.
  Result<std::string> store = DefaultRegistryPath();
  if (!store.ok()) {
    std::fprintf(stderr, "register_component: %s\n", store.status().message().c_str());
    return 1;
  }
  bool ok = true;
  for (int i = first; i < argc; ++i) {
    if (Run(argv[i], unregister))
      std::printf("%s %s in %s\n", argv[i], unregister ? "unregistered" : "registered",
                  store->c_str());
    else
      ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace kestrum

int main(int argc, char** argv) { return kestrum::Main(argc, argv); }
