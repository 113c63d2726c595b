/*
 * Turns a drop into a move to the index after the action under the mouse: 1 dropped on 3 gives {1,
 * 4}.
 */
#include "console/logic/drop_decision.h"

namespace kestrum::console {

std::optional<ActionMove> DecideDrop(int dragged, std::optional<int> under) {
  if (!under || *under == dragged || dragged < 0 || *under < 0) return std::nullopt;
  return ActionMove{dragged, *under + 1};
}

}  // namespace kestrum::console
