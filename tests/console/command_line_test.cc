/*
 * Feeds argument lists to ParseCommandLine and compares the action, splash flag and path it
 * returns, then checks lists it must refuse. A switch counts only as a whole word, with "/" or "-"
 * in front and in either letter case.
 */
#include "console/logic/command_line.h"

#include <gtest/gtest.h>

namespace kestrum::console {
namespace {

using Action = CommandLine::Action;

struct Case {
  std::vector<std::string> args;
  Action action;
  bool splash;
  std::string path;
};

TEST(CommandLine, SwitchesAndPaths) {
  // Only the embedding and automation switches turn the splash off. After "/pt" the first word is
  // the path and the three that follow are accepted without being taken as further paths.
  const Case cases[] = {
      {{}, Action::kRun, true, ""},
      {{"/home/ann/jobs.kst"}, Action::kRun, true, "/home/ann/jobs.kst"},
      {{"jobs.kst"}, Action::kRun, true, "jobs.kst"},
      {{"/Embedding"}, Action::kRun, false, ""},
      {{"-embedding", "/srv/a.kst"}, Action::kRun, false, "/srv/a.kst"},
      {{"/AUTOMATION"}, Action::kRun, false, ""},
      {{"/Unregister"}, Action::kUnregister, true, ""},
      {{"-Unregserver"}, Action::kUnregister, true, ""},
      {{"/p", "a.kst"}, Action::kPrint, true, "a.kst"},
      {{"/pt", "a.kst", "printer", "driver", "port"}, Action::kPrint, true, "a.kst"},
      // Words that are not the known switches are paths, Linux paths first.
      {{"/Embed"}, Action::kRun, true, "/Embed"},
      {{"/p/x.kst"}, Action::kRun, true, "/p/x.kst"},
      {{"-"}, Action::kRun, true, "-"},
      {{"/"}, Action::kRun, true, "/"},
      {{"/Embedding.kst"}, Action::kRun, true, "/Embedding.kst"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    Result<CommandLine> line = ParseCommandLine(c.args);
    // The fields may be read through line only when it is ok, so a failure has to end the test
    // here.
    ASSERT_TRUE(line.ok()) << shown << line.status().message();
    EXPECT_EQ(line->action, c.action) << shown;
    EXPECT_EQ(line->showSplash, c.splash) << shown;
    EXPECT_EQ(line->path, c.path) << shown;
  }
}

TEST(CommandLine, RefusesWhatNamesNoOneJobSet) {
  Result<CommandLine> two = ParseCommandLine({"a.kst", "/tmp/b.kst"});
  ASSERT_FALSE(two.ok());
  EXPECT_NE(two.status().message().find("\"a.kst\" and \"/tmp/b.kst\""), std::string::npos);
  // "/p" needs a file to print. An empty argument is an error, unlike an empty list, which runs
  // with an empty path.
  EXPECT_FALSE(ParseCommandLine({"/p"}).ok());
  EXPECT_FALSE(ParseCommandLine({""}).ok());
}

}  // namespace
}  // namespace kestrum::console
