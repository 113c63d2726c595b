/*
 * Each call opens the key at the stored path anew, works on one named value and answers the key's
 * own status when opening or access fails.
 */
#include "data/registry_repl_counters.h"

#include "platform/registry_key.h"

namespace kestrum {

Result<int> RegistryReplCounters::Increment(const std::string& name, int by) {
  CRegistryKey key(nullptr, key_path_.c_str());
  int sum = 0;
  // The increment is tried only on an open key, and `sum` is answered only after it succeeded.
  if (!key.IsOpen() || !key.IncrementInt(by, &sum, name.c_str())) return key.status();
  return sum;
}

Result<int> RegistryReplCounters::Read(const std::string& name) {
  CRegistryKey key(nullptr, key_path_.c_str());
  if (!key.IsOpen()) return key.status();
  return key.ReadIntChecked(name.c_str());
}

Status RegistryReplCounters::Write(const std::string& name, int value) {
  CRegistryKey key(nullptr, key_path_.c_str());
  if (!key.IsOpen() || !key.WriteInt(value, name.c_str())) return key.status();
  return Status::Ok();
}

}  // namespace kestrum
