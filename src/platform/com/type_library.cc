/*
 * Keeps the registration of type libraries in the class root and remembers which ones were already
 * found there. RegisterTypeLibrary writes the keys, LoadTypeLibrary reads the file entry among
 * them and notes the identifier on success, and UnregisterTypeLibrary removes both the keys and
 * the note. The mutex guards only the list of identifiers, not the registry access.
 */
#include "platform/com/type_library.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/com/class_root.h"
#include "platform/com/error_info.h"
#include "platform/file_util.h"

namespace kestrum {
namespace {

// The type libraries found registered by this copy of the runtime.
std::mutex loaded_mu;
std::vector<Guid>& Loaded() {
  // An object, not a leaked pointer: a component library that is unloaded
  // takes it along.
  static std::vector<Guid> loaded;
  return loaded;
}

// The keys nest: version 1.0 has its file entry at TypeLib\{identifier}\1.0\409\linux.
std::string LibraryKey(const TypeLibrary& library) {
  return "TypeLib\\" + FormatGuid(library.libid);
}
std::string VersionKey(const TypeLibrary& library) {
  return LibraryKey(library) + "\\" + library.Version();
}
// The library file's entry: locale 1033 (hex 409), this platform.
std::string FileKey(const TypeLibrary& library) { return VersionKey(library) + "\\409\\linux"; }

}  // namespace

std::string TypeLibrary::HelpString() const {
  return std::string(word) + " " + Version() + " Type Library";
}

std::string TypeLibrary::Version() const {
  return std::to_string(major) + "." + std::to_string(minor);
}

HRESULT LoadTypeLibrary(const TypeLibrary& library) {
  {
    std::lock_guard<std::mutex> lock(loaded_mu);
    const std::vector<Guid>& loaded = Loaded();
    if (std::find(loaded.begin(), loaded.end(), library.libid) != loaded.end()) return S_OK;
  }
  Result<std::optional<std::string>> file = ReadClassRootDefault(FileKey(library));
  // A failed read, an absent entry and an empty path all count as not registered. None of them is
  // noted, so the next call looks again.
  if (!file.ok() || !file->has_value() || (*file)->empty()) return TYPE_E_LIBNOTREGISTERED;
  std::lock_guard<std::mutex> lock(loaded_mu);
  // Two threads that look at the same time may both add the identifier; the search above does not
  // mind, and unregistering erases every copy.
  Loaded().push_back(library.libid);
  return S_OK;
}

HRESULT RegisterTypeLibrary(const TypeLibrary& library, const std::string& path) {
  Result<std::shared_ptr<RegistryStore>> store = OpenClassRoot();
  Status s = store.status();
  // Each write runs only if the ones before it succeeded, so `s` ends with the first failure.
  if (s.ok()) s = WriteClassRootDefault(**store, VersionKey(library), library.HelpString());
  if (s.ok()) s = WriteClassRootDefault(**store, FileKey(library), path);
  if (s.ok()) s = WriteClassRootDefault(**store, VersionKey(library) + "\\FLAGS", "0");
  if (s.ok()) s = WriteClassRootDefault(**store, VersionKey(library) + "\\HELPDIR", DirectoryOf(path));
  if (s.ok()) return S_OK;
  return ReportError(IID_NULL, u"", "Registering the type library " + library.HelpString() +
                                        " failed: " + s.message(),
                     REGDB_E_WRITEREGDB);
}

HRESULT UnregisterTypeLibrary(const TypeLibrary& library) {
  Result<std::shared_ptr<RegistryStore>> store = OpenClassRoot();
  if (!store.ok()) return REGDB_E_WRITEREGDB;
  if (!(*store)->DeleteKey(HKEY_CLASSES_ROOT, VersionKey(library)).ok()) return REGDB_E_WRITEREGDB;
  Result<std::vector<std::string>> left = (*store)->ListSubkeys(HKEY_CLASSES_ROOT, LibraryKey(library));
  // The identifier's key is shared by its versions: it stays when 1.0 is removed while 2.0
  // remains, and also when the listing fails.
  if (left.ok() && left->empty()) (*store)->DeleteKey(HKEY_CLASSES_ROOT, LibraryKey(library));
  std::lock_guard<std::mutex> lock(loaded_mu);
  std::vector<Guid>& loaded = Loaded();
  // The list knows no versions, so another version that is still registered is looked up anew at
  // its next load.
  loaded.erase(std::remove(loaded.begin(), loaded.end(), library.libid), loaded.end());
  return S_OK;
}

}  // namespace kestrum
