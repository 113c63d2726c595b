#pragma once

#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace kestrum::test {

// Points KESTRUM_REGISTRY at a fresh store file in a temporary directory for
// as long as it lives, then restores the previous value.
class ScopedRegistry final {
 public:
  ScopedRegistry();
  ~ScopedRegistry();
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
  std::optional<std::string> previous_;
};

}  // namespace kestrum::test
