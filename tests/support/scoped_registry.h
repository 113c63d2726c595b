#pragma once

#include <string>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kestrum::test {

// Points KESTRUM_REGISTRY at a fresh store file in a temporary directory for
// as long as it lives, then restores the previous value.
class ScopedRegistry final {
 public:
  ScopedRegistry() : path_(dir_.File("registry.db")), env_("KESTRUM_REGISTRY", path_) {}

  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
  ScopedEnv env_;
};

}  // namespace kestrum::test
