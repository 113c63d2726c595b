#pragma once

#include <optional>

namespace kestrum::console {

// A move of one action within a job's list (CJob::MoveAction's arguments).
struct ActionMove {
  int from;
  int to;
  bool operator==(const ActionMove&) const = default;
};

// What dropping the action at index `dragged` does when the mouse is
// released over the action at index `under` (none: over no action). A drop
// onto an action puts the dragged one right after it; a drop onto itself or
// outside every action moves nothing. The item under the mouse at release
// counts, not the last one passed over: a drop beside the list is no move.
std::optional<ActionMove> DecideDrop(int dragged, std::optional<int> under);

}  // namespace kestrum::console
