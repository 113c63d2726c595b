#pragma once

namespace kestrum {

// The state codes a node reports; they are also the image indexes of the
// node's tree item.
enum NodeStateCode : int {
  kNodeBusy = 0,
  kNodeStopped = 1,
  kNodeWaiting = 2,  // started, or waiting again after a run
  kNodeStopRequested = 6,
  kNodeStartedMarked = 7,  // started while bearing the deletion mark
};

// Receives node states and a job's action progress, in the order each node
// sends them. Called on worker threads with copies of the values, never
// while the application lock is held. An implementation must not wait for
// the thread that runs a stop-all (the console): it hands the values to its
// own thread and returns, so no worker hangs while the console waits for it.
class NodeStateListener {
 public:
  virtual ~NodeStateListener() = default;

  // Node `nodeId` is now in state `code` (a NodeStateCode).
  virtual void OnNodeState(int nodeId, int code) = 0;
  // Job `jobId` starts (executing 1) or has finished (executing 0) the
  // action at `actionIndex`.
  virtual void OnActionState(int jobId, int actionIndex, int executing) = 0;
};

}  // namespace kestrum
