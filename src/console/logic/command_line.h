#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace kestrum::console {

// What the console's command line asks for.
struct CommandLine {
  enum class Action {
    kRun,         // open the named job set, or a new one
    kUnregister,  // "Unregister"/"Unregserver": nothing is registered here; end
    kPrint,       // "p"/"pt": load the named job set and end
  };

  Action action = Action::kRun;
  bool showSplash = true;  // off with "Embedding" or "Automation"
  std::string path;        // the job set to open; empty: a new one
};

// Parses the arguments after the program name. Only the known switch words
// (Embedding, Automation, Unregister, Unregserver, p, pt; any case) after
// "/" or "-" are switches; every other argument is a path, so "/home/a.kst"
// names a file. Fails on a second path (after "pt" the printer's words that
// follow the path are ignored) and on a print form without a path.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

}  // namespace kestrum::console
