#pragma once

#include <string>
#include <vector>

#include "engine/node/node_events.h"

namespace kestrum {

// Whether a listed node is a user job or a service.
enum class NodeKind { kJob, kService };

// A node as it was when it was listed.
struct NodeInfo {
  NodeKey key = 0;
  int id = 0;
  std::string name;
  NodeKind kind = NodeKind::kJob;
  NodeStateCode state = kNodeStopped;
};

// Watches the job manager's nodes: the console keeps its tree with it. Calls
// carry copies, come on worker threads (or the thread that changed the
// list) and never while the application lock is held; the nodes' reports
// come in the order each node sends them. An implementation must not wait
// for the thread that runs a stop-all: it hands the values to its own
// thread and returns. Once CJobManager::SetObserver has returned, the
// observer it replaced gets no more calls.
class EngineObserver {
 public:
  virtual ~EngineObserver() = default;

  // A node was listed.
  virtual void OnNodeAdded(const NodeInfo& node) = 0;
  // The node listed as `key` is gone.
  virtual void OnNodeRemoved(NodeKey key) = 0;
  // The actions of job `key` are now those named, in order.
  virtual void OnActionsChanged(NodeKey key, int jobId, const std::vector<std::string>& actionNames) = 0;
  // Node `key` is now in state `state`.
  virtual void OnNodeState(NodeKey key, int id, NodeStateCode state) = 0;
  // Job `key` starts (executing) or has finished its action at `actionIndex`.
  virtual void OnActionState(NodeKey key, int jobId, int actionIndex, bool executing) = 0;
};

}  // namespace kestrum
