#pragma once

#include <memory>

namespace kestrum {

class CNodeService;

// One node of the job manager's list.
struct JobEntry {
  std::shared_ptr<CNodeService> node;
};

}  // namespace kestrum
