#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/logic/job_text.h"

namespace kestrum::console {

// A node joined the job manager's list: its item goes under "Jobs" (a user
// job) or "Build-in Services", with `image` and the names of its actions.
struct NodeAdded {
  int nodeId = 0;
  bool userJob = false;
  std::string name;
  int image = 1;
  std::vector<std::string> actions;
};

// A node left the list: its item goes, with its action items.
struct NodeRemoved {
  int nodeId = 0;
};

// A user job's actions were replaced: its action items are made anew.
struct ActionsChanged {
  int jobId = 0;
  std::vector<std::string> actions;
};

// A node reported state `code` (the image of its item); a user job also
// carries its name and counters for the item's text.
struct NodeStateChanged {
  int nodeId = 0;
  int code = 0;
  std::optional<std::string> name;
  JobCounters counters;
};

// A job starts (running) or has finished an action.
struct ActionProgress {
  int jobId = 0;
  int actionIndex = 0;
  bool running = false;
};

// One report from the engine, copied for the console's thread.
using UiEvent = std::variant<NodeAdded, NodeRemoved, ActionsChanged, NodeStateChanged, ActionProgress>;

}  // namespace kestrum::console
