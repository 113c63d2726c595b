#pragma once

#include "engine/node/node_service.h"

namespace kestrum {

// The "Node Core Service" (id 31), a member of the job manager: does no work
// and wakes every 60 s.
class CNodeCoreService final : public CNodeService {
 public:
  static constexpr int kId = 31;

  CNodeCoreService();

 protected:
  int OnTimeout() override { return RunWorkOnTimeout(); }
};

}  // namespace kestrum
