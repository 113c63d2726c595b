#pragma once

#include <memory>
#include <vector>

#include "engine/node/node_events.h"

namespace kestrum {

class CNodeService;
class CThreadLock;
class WaitWindow;

// The list of nodes as the Node Terminator cleans it up: the job manager.
class NodeRoster {
 public:
  virtual ~NodeRoster() = default;

  // The application-wide lock; additions to the list wait for it.
  virtual CThreadLock& AppLock() = 0;
  // Every listed node, in list order.
  virtual std::vector<std::shared_ptr<CNodeService>> Nodes() const = 0;
  virtual int GetEntryCount() const = 0;
  // The node at `index`, or null outside the list.
  virtual std::shared_ptr<CNodeService> NodeAt(int index) const = 0;
  // Removes and answers the node at `index`.
  virtual std::shared_ptr<CNodeService> TakeNodeAt(int index) = 0;
  // Tells whoever watches the list that the nodes `keys` are gone; called
  // without the application lock.
  virtual void ReportRemoved(const std::vector<NodeKey>& keys) = 0;
  // The window the stop-all shows while it waits, or null.
  virtual WaitWindow* GetWaitWindow() const = 0;
  // The Node Core Service, which the stop-all ends with the terminator.
  virtual CNodeService& CoreService() = 0;
};

}  // namespace kestrum
