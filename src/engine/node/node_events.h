#pragma once

#include <cstdint>

namespace kestrum {

class CNodeService;

// The state codes a node reports. The numbers are fixed: the console shows
// each with the tree image of the same index.
enum NodeStateCode : int {
  kNodeBusy = 0,
  kNodeStopped = 1,
  kNodeWaiting = 2,  // started, or waiting again after a run
  kNodeStopRequested = 6,
  kNodeStartedMarked = 7,  // started while bearing the deletion mark
};

// Tells the nodes of one listing apart, also two nodes with the same id
// (after a stop-all that timed out); never 0 for a listed node.
using NodeKey = std::uint64_t;

// Receives node states and a job's action progress, in the order each node
// sends them: the job manager, which hands them on to its observer. Called
// on worker threads (or the thread that starts or stops a node), never while
// the application lock is held.
class NodeEvents {
 public:
  virtual ~NodeEvents() = default;

  // `node` is now in state `code`.
  virtual void OnNodeState(const CNodeService& node, NodeStateCode code) = 0;
  // Job `node` starts (executing) or has finished the action at `actionIndex`.
  virtual void OnActionState(const CNodeService& node, int actionIndex, bool executing) = 0;
};

}  // namespace kestrum
