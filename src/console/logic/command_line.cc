/*
 * Reads the arguments in one pass, sorting each into a known switch or a path. Switches may stand
 * before or after the path, so the check for a print form without a path waits until the loop is
 * over. When several switches set an action, the last one wins.
 */
#include "console/logic/command_line.h"

#include <strings.h>

#include <optional>

namespace kestrum::console {
namespace {

enum class Switch { kEmbedding, kAutomation, kUnregister, kPrint, kPrintTo };

std::optional<Switch> AsSwitch(const std::string& arg) {
  // A lone "/" or "-" has no word after it and is taken as a path.
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return std::nullopt;
  const char* word = arg.c_str() + 1;
  struct Known {
    const char* word;
    Switch kind;
  };
  static constexpr Known kKnown[] = {
      {"Embedding", Switch::kEmbedding},   {"Automation", Switch::kAutomation},
      {"Unregister", Switch::kUnregister}, {"Unregserver", Switch::kUnregister},
      {"p", Switch::kPrint},               {"pt", Switch::kPrintTo},
  };
  for (const Known& k : kKnown) {
    // The whole word must match, so "-print" is not "p" but a path.
    if (strcasecmp(word, k.word) == 0) return k.kind;
  }
  return std::nullopt;
}

}  // namespace

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool printTo = false;  // "pt": the printer's words follow the path
  for (const std::string& arg : args) {
    std::optional<Switch> sw = AsSwitch(arg);
    if (!sw) {
      if (arg.empty()) return Status::Error("An empty argument names no job set.");
      // With "/pt a.kst Laser", a.kst becomes the path and Laser is skipped here; without "pt" the
      // second word is refused below.
      if (!line.path.empty() && printTo) continue;
      if (!line.path.empty()) {
        return Status::Error("More than one job set named: \"" + line.path + "\" and \"" + arg +
                             "\". Name one.");
      }
      line.path = arg;
      continue;
    }
    switch (*sw) {
      case Switch::kEmbedding:
      case Switch::kAutomation:
        line.showSplash = false;
        break;
      case Switch::kUnregister:
        line.action = CommandLine::Action::kUnregister;
        break;
      case Switch::kPrintTo:
        printTo = true;
        // "pt" is a print form too, and needs a path just as "p" does.
        [[fallthrough]];
      case Switch::kPrint:
        line.action = CommandLine::Action::kPrint;
        break;
    }
  }
  if (line.action == CommandLine::Action::kPrint && line.path.empty()) {
    return Status::Error("The print form needs the job set to print.");
  }
  return line;
}

}  // namespace kestrum::console
