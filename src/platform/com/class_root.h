#pragma once

#include <memory>
#include <string>

#include "platform/com/hresult.h"
#include "platform/registry_store.h"
#include "platform/status.h"

namespace kestrum {

// The registry store whose HKEY_CLASSES_ROOT holds the component
// registrations, opened afresh so that a change of KESTRUM_REGISTRY (a test's
// own store) is always followed.
Result<std::shared_ptr<RegistryStore>> OpenClassRoot();

// The default value of HKEY_CLASSES_ROOT\`key`, or nullopt when missing.
Result<std::optional<std::string>> ReadClassRootDefault(const std::string& key);

// Creates HKEY_CLASSES_ROOT\`key` and sets its default value to `value`.
Status WriteClassRootDefault(RegistryStore& store, const std::string& key,
                             const std::string& value);

}  // namespace kestrum
