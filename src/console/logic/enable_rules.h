#pragma once

#include <optional>

namespace kestrum::console {

// What the enable rules need to know of the selected node.
struct NodeFacts {
  enum class Kind { kUserJob, kService, kMemberService };
  enum class State { kStopped, kBusy, kWaiting };

  Kind kind = Kind::kUserJob;
  State state = State::kStopped;
  bool stopRequested = false;
  bool marked = false;  // marked for removal
};

// One row of the job commands' enable table.
struct CommandRule {
  int command;
  bool needsNode;      // false: enabled without a node (Add)
  bool userJobsOnly;   // built-in services may not
  bool allowedWhileBusy;
};

// The rule of `command`, or none for a command the table does not hold.
std::optional<CommandRule> FindCommandRule(int command);

// Whether `command` is enabled with `selected` (none: a root, an action or
// nothing is selected). The member services (terminator, core) count as
// marked for removal: only Add is enabled for them.
bool IsCommandEnabled(int command, const std::optional<NodeFacts>& selected);

}  // namespace kestrum::console
