// The dial's own roads that the component's fixed 51-second wait keeps out
// of reach: a time-out and a stop request, against the stand-in pppd.
#include "components/VoRas/ppp_dial.h"

#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/wait_until.h"
#include "voras_test.h"

namespace kestrum::test {
namespace {

// Calls RunDial directly, without a component object, so a test can choose the time-out and the
// wake descriptors. The settings are filled in SetUp, when dialup_ already has its directories.
class PppDialTest : public ::testing::Test {
 protected:
  void SetUp() override { settings_ = {kFakePppdPath, dialup_.peers_dir(), dialup_.run_dir()}; }

  ScopedRegistry registry_;
  FakeDialup dialup_{kFakePppdPath};
  PppSettings settings_;
};

// A "fake-hang" entry ends only on a signal, so a dead process after the 200 ms time-out shows
// that RunDial ended it.
TEST_F(PppDialTest, ATimeOutEndsThePppdItStarted) {
  dialup_.AddPeer("office", {"fake-hang"});
  PidFd link;
  EXPECT_EQ(RunDial(settings_, {"office", "", ""}, 200, {}, &link), DialOutcome::kTimedOut);
  EXPECT_FALSE(link.valid());
  ASSERT_EQ(dialup_.Runs("office").size(), 1u);
  EXPECT_FALSE(ProcessAlive(dialup_.Runs("office")[0]));
  EXPECT_EQ(dialup_.LinkPid("office"), 0);
}

TEST_F(PppDialTest, AStopRequestEndsTheWaitAsCancelled) {
  dialup_.AddPeer("office", {"fake-hang"});
  int stop = eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(stop, 0);
  std::thread requester([&] {
    WaitUntil([&] { return dialup_.LinkPid("office") != 0; });
    // An eventfd takes 8-byte counts, and a count above zero makes it readable, which is what
    // wakes the dial.
    uint64_t one = 1;
    (void)!write(stop, &one, sizeof one);
  });
  PidFd link;
  const int wake[] = {stop};
  // The 60 second limit is far off, so the outcome can only come from the stop request.
  EXPECT_EQ(RunDial(settings_, {"office", "", ""}, 60000, wake, &link), DialOutcome::kCancelled);
  requester.join();
  close(stop);
  EXPECT_FALSE(ProcessAlive(dialup_.Runs("office")[0]));
}

TEST_F(PppDialTest, ALinkThatComesUpHoldsItsDaemon) {
  dialup_.AddPeer("office", {"fake-connect"});
  PidFd link;
  ASSERT_EQ(RunDial(settings_, {"office", "", ""}, 60000, {}, &link), DialOutcome::kConnected);
  EXPECT_EQ(link.pid(), dialup_.LinkPid("office"));
  // The run was recorded before the fork, so it names the parent; the pid file was rewritten with
  // the daemon's pid.
  EXPECT_NE(link.pid(), dialup_.Runs("office")[0]);  // the daemon, not the parent that left
  EXPECT_TRUE(link.Running());
}

TEST(PppExitStatus, MapsToTheDialsOutcome) {
  const std::pair<int, DialOutcome> cases[] = {
      {0, DialOutcome::kConnected},    {1, DialOutcome::kNotStarted},  {2, DialOutcome::kNotStarted},
      {4, DialOutcome::kNotStarted},   {5, DialOutcome::kDisconnected}, {16, DialOutcome::kDisconnected},
      {8, DialOutcome::kError},        {10, DialOutcome::kError},       {19, DialOutcome::kError},
  };
  // A wait status holds the exit code in its second byte: 19 << 8 is 4864, which reads back as
  // exit code 19. A bare signal number in the low bits, as below, means killed by that signal.
  for (auto [code, outcome] : cases) EXPECT_EQ(OutcomeOfExit(code << 8), outcome) << code;
  EXPECT_EQ(OutcomeOfExit(SIGKILL), DialOutcome::kDisconnected);  // killed by a signal
}

TEST(PppdArguments, CallsEntriesOfPppdsOwnPeersDirectory) {
  PppSettings defaults;
  // Default settings name the entry with "call"; settings with a peers directory of their own pass
  // "file" and a path instead.
  EXPECT_EQ(PppdArguments(defaults, {"office", "", ""}),
            (std::vector<std::string>{"/usr/sbin/pppd", "call", "office", "linkname", "office", "updetach"}));
}

}  // namespace
}  // namespace kestrum::test
