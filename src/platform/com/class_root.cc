/*
 * Opens the registry store and reads or writes default values of class root keys, passing a failed
 * step's status straight back to the caller.
 */
#include "platform/com/class_root.h"

namespace kestrum {

Result<std::shared_ptr<RegistryStore>> OpenClassRoot() {
  Result<std::string> path = DefaultRegistryPath();
  if (!path.ok()) return path.status();
  return RegistryStore::Open(*path);
}

Result<std::optional<std::string>> ReadClassRootDefault(const std::string& key) {
  Result<std::shared_ptr<RegistryStore>> store = OpenClassRoot();
  if (!store.ok()) return store.status();
  return (*store)->GetValue(HKEY_CLASSES_ROOT, key, "");
}

Status WriteClassRootDefault(RegistryStore& store, const std::string& key,
                             const std::string& value) {
  Status s = store.CreateKey(HKEY_CLASSES_ROOT, key);
  // Without its key the value is not attempted, and the creation error is answered.
  if (!s.ok()) return s;
  return store.SetValue(HKEY_CLASSES_ROOT, key, "", value);
}

}  // namespace kestrum
