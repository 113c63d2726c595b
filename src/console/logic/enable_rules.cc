/*
 * Decides whether a command is enabled from a fixed rule table and the facts of the selected node.
 * A command without a rule is disabled, and one that needs no node is enabled whatever is
 * selected.
 */
#include "console/logic/enable_rules.h"

#include <array>

#include "console/logic/command_ids.h"

namespace kestrum::console {
namespace {

// The array size must match the rows: one row too many does not compile, and one too few leaves a
// default-filled entry at the end.
constexpr std::array<CommandRule, 9> kRules = {{
    {kCmdSend, true, true, false},
    {kCmdReceive, true, true, false},
    {kCmdRun, true, false, false},
    {kCmdActivate, true, false, false},
    {kCmdStop, true, false, true},
    {kCmdAdd, false, false, true},
    {kCmdRemove, true, true, false},
    {kCmdProperties, true, false, false},
    {kCmdProcessing, true, false, false},
}};

}  // namespace

std::optional<CommandRule> FindCommandRule(int command) {
  for (const CommandRule& rule : kRules) {
    if (rule.command == command) return rule;
  }
  return std::nullopt;
}

bool IsCommandEnabled(int command, const std::optional<NodeFacts>& selected) {
  std::optional<CommandRule> rule = FindCommandRule(command);
  if (!rule) return false;
  if (!rule->needsNode) return true;
  if (!selected) return false;
  const NodeFacts& node = *selected;
  // These states outrank the rule's own flags, so even a command allowed while busy is off once a
  // stop was requested.
  if (node.stopRequested || node.marked || node.kind == NodeFacts::Kind::kMemberService) return false;
  if (node.state == NodeFacts::State::kBusy && !rule->allowedWhileBusy) return false;
  if (rule->userJobsOnly && node.kind != NodeFacts::Kind::kUserJob) return false;
  return true;
}

}  // namespace kestrum::console
