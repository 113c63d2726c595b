#pragma once

namespace kestrum {

// Why a node's work runs: the kind a trigger carries, kept by the node.
enum TriggerKind : int {
  kTriggerNone = -1,
  kTriggerSend = 0,
  kTriggerReceive = 1,
  kTriggerRun = 2,
  kTriggerActivate = 3,
  kTriggerStop = 4,
};

}  // namespace kestrum
