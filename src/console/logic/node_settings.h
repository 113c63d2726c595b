#pragma once

#include <cstdint>
#include <string>

namespace kestrum::console {

// What the job properties dialog edits of one node: its identity and its
// retry rule. The dialog works on this copy; the caller writes it back.
struct NodeSettings {
  static constexpr size_t kNameMaxBytes = 49;

  int32_t id = 0;
  std::string name;
  bool userJob = true;  // a built-in service's values are shown, not edited
  int32_t retryDelayMs = 5000;
  int32_t retryCount = 0;
};

}  // namespace kestrum::console
