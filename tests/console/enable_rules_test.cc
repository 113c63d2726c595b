/*
 * For each described node, asks IsCommandEnabled about every command in a fixed set and compares
 * the set of those enabled with the expected one, so a command wrongly on fails just like one
 * wrongly off. Separate tests cover commands without a rule and the range of the ids.
 */
#include "console/logic/enable_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "console/logic/command_ids.h"

namespace kestrum::console {
namespace {

using Kind = NodeFacts::Kind;
using State = NodeFacts::State;

// Enabled asks only about these commands, so a new one goes unnoticed by the table until it is
// added here and to the expected sets.
const std::set<int> kAllCommands = {kCmdSend,   kCmdReceive,    kCmdRun,       kCmdActivate, kCmdStop,
                                    kCmdAdd,    kCmdRemove,     kCmdProperties, kCmdProcessing};

std::set<int> Enabled(const std::optional<NodeFacts>& node) {
  std::set<int> on;
  for (int c : kAllCommands) {
    if (IsCommandEnabled(c, node)) on.insert(c);
  }
  return on;
}

struct Case {
  const char* what;
  std::optional<NodeFacts> node;
  std::set<int> enabled;
};

// Node kind x state x stop requested x marked -> the commands enabled.
TEST(EnableRules, TableOfKindStateStopAndMark) {
  // Add is in every expected set, even when no node is selected.
  const std::set<int> kOnlyAdd = {kCmdAdd};
  const std::set<int> kIdleJob = {kCmdSend, kCmdReceive, kCmdRun,        kCmdActivate,  kCmdStop,
                                  kCmdAdd,  kCmdRemove,  kCmdProperties, kCmdProcessing};
  // Compared with an idle job, a service lacks Send, Receive and Remove.
  const std::set<int> kIdleService = {kCmdRun, kCmdActivate, kCmdStop, kCmdAdd, kCmdProperties,
                                      kCmdProcessing};
  const std::set<int> kBusy = {kCmdStop, kCmdAdd};
  // A requested stop outweighs the state: a busy job keeps Stop and Add, but once the stop is
  // pending only Add is left. A removal mark has the same effect on stopped and waiting jobs. A
  // member service gets only Add whether its two flags are set or not.
  const Case cases[] = {
      {"root, action or nothing selected", std::nullopt, kOnlyAdd},
      {"stopped job", NodeFacts{Kind::kUserJob, State::kStopped, false, false}, kIdleJob},
      {"waiting job", NodeFacts{Kind::kUserJob, State::kWaiting, false, false}, kIdleJob},
      {"busy job", NodeFacts{Kind::kUserJob, State::kBusy, false, false}, kBusy},
      {"job with stop pending", NodeFacts{Kind::kUserJob, State::kWaiting, true, false}, kOnlyAdd},
      {"busy job with stop pending", NodeFacts{Kind::kUserJob, State::kBusy, true, false}, kOnlyAdd},
      {"job marked for removal", NodeFacts{Kind::kUserJob, State::kWaiting, false, true}, kOnlyAdd},
      {"stopped job marked", NodeFacts{Kind::kUserJob, State::kStopped, false, true}, kOnlyAdd},
      {"waiting service", NodeFacts{Kind::kService, State::kWaiting, false, false}, kIdleService},
      {"stopped service", NodeFacts{Kind::kService, State::kStopped, false, false}, kIdleService},
      {"busy service", NodeFacts{Kind::kService, State::kBusy, false, false}, kBusy},
      {"service with stop pending", NodeFacts{Kind::kService, State::kWaiting, true, false}, kOnlyAdd},
      {"service marked", NodeFacts{Kind::kService, State::kWaiting, false, true}, kOnlyAdd},
      {"terminator or core service", NodeFacts{Kind::kMemberService, State::kWaiting, false, false},
       kOnlyAdd},
      {"member service, stop preset", NodeFacts{Kind::kMemberService, State::kWaiting, true, true},
       kOnlyAdd},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Enabled(c.node), c.enabled) << c.what;
  }
}

TEST(EnableRules, CommandsOutsideTheTableAreDisabled) {
  // A node is passed so that the refusals come from the command, not from an empty selection.
  NodeFacts job;
  EXPECT_FALSE(IsCommandEnabled(kCmdRestore, job));
  EXPECT_FALSE(IsCommandEnabled(0, job));
  EXPECT_FALSE(FindCommandRule(kCmdViewToolbar).has_value());
}

TEST(EnableRules, CommandIdsStayBelowTheToolkitLimit) {
  for (int c : kAllCommands) EXPECT_LT(c, 0x7FFF);
  // Checked by itself because kCmdPreviousPane is not in kAllCommands. The comparison is strict,
  // so 0x7FFF itself would fail.
  EXPECT_LT(kCmdPreviousPane, 0x7FFF);
}

}  // namespace
}  // namespace kestrum::console
