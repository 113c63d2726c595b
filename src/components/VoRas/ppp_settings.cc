#include "components/VoRas/ppp_settings.h"

#include "platform/registry_store.h"

namespace kestrum {
namespace {

void Take(RegistryStore& store, const char* name, std::string* setting) {
  auto value = store.GetValue(HKEY_LOCAL_MACHINE, PppSettings::kKey, name);
  if (value.ok() && value->has_value() && !(*value)->empty()) *setting = **value;
}

}  // namespace

PppSettings PppSettings::Load() {
  PppSettings settings;
  // A connection of its own for each read: the library may be unloaded
  // between calls, and must leave no open store behind.
  auto path = DefaultRegistryPath();
  if (!path.ok()) return settings;
  auto store = RegistryStore::Open(*path);
  if (!store.ok()) return settings;
  Take(**store, "PppdPath", &settings.pppd_path);
  Take(**store, "PeersDirectory", &settings.peers_dir);
  Take(**store, "RunDirectory", &settings.run_dir);
  return settings;
}

}  // namespace kestrum
