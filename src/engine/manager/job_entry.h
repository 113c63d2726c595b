#pragma once

#include <memory>
#include <vector>

#include "engine/manager/node_tree.h"

namespace kestrum {

class CNodeService;

// The tree item of one action of a user job.
struct ActionItem {
  TreeItem item = 0;
  int actionIndex = 0;
};

// One node of the job manager's list with its tree items.
struct JobEntry {
  TreeItem item = 0;
  std::shared_ptr<CNodeService> node;
  std::vector<ActionItem> actionItems;  // empty for services
};

}  // namespace kestrum
