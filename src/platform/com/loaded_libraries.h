#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/unknown.h"

namespace kestrum {

// The component libraries this process has loaded to create objects, each
// kept loaded until it says it can be unloaded. Safe from any thread.
class LoadedLibraries final {
 public:
  // The process's table.
  static LoadedLibraries& Instance();

  // Loads the library file `path` when it is not yet loaded, asks it for
  // the class object of `clsid` and creates an instance queried for `iid`
  // (aggregated into `outer` when set). A failure carries error information
  // naming the library.
  HRESULT CreateInstance(const std::string& path, const CLSID& clsid, IUnknown* outer,
                         const IID& iid, void** object);
  // Unloads every library whose DllCanUnloadNow answers S_OK.
  void FreeUnused();

 private:
  struct Library;

  LoadedLibraries() = default;
  Library* LoadLocked(const std::string& path, HRESULT* hr);

  // Held while a library is loaded, asked for an object or unloaded, so that
  // no library goes while one of its class objects is in use.
  std::mutex mu_;
  std::vector<std::unique_ptr<Library>> libraries_;
};

}  // namespace kestrum
