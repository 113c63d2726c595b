/*
 * Swaps the variable for the object's lifetime; one that was unset is remembered as such and
 * becomes unset again, not empty.
 */
#include "support/scoped_registry.h"

#include <cstdlib>

namespace kestrum::test {

ScopedRegistry::ScopedRegistry() : path_(dir_.File("registry.db")) {
  if (const char* old = std::getenv("KESTRUM_REGISTRY")) previous_ = old;
  setenv("KESTRUM_REGISTRY", path_.c_str(), 1);
}

ScopedRegistry::~ScopedRegistry() {
  if (previous_)
    setenv("KESTRUM_REGISTRY", previous_->c_str(), 1);
  else
    unsetenv("KESTRUM_REGISTRY");
}

}  // namespace kestrum::test
