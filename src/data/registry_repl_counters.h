#pragma once

#include <string>

#include "data/repl_counters.h"

namespace kestrum {

// A job's counters as values of its registry key (under
// HKEY_LOCAL_MACHINE), each call opening the key for its own short step.
class RegistryReplCounters final : public ReplCounters {
 public:
  explicit RegistryReplCounters(std::string keyPath) : key_path_(std::move(keyPath)) {}

  [[nodiscard]] Result<int> Increment(const std::string& name, int by) override;
  [[nodiscard]] Result<int> Read(const std::string& name) override;
  [[nodiscard]] Status Write(const std::string& name, int value) override;

  const std::string& key_path() const { return key_path_; }

 private:
  std::string key_path_;
};

}  // namespace kestrum
