#pragma once

#include <optional>
#include <string>

namespace kestrum::test {

// Sets environment variable `name` for as long as it lives, then restores
// the previous value (or unsets it). Time zone rules are read again on both
// sides, so setting TZ takes effect at once.
class ScopedEnv final {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace kestrum::test
