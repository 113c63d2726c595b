// "Dialup Connect" and "Dialup Disconnect" in job runs through the job
// manager, dialling through VoRas and the stand-in pppd (the kernels these
// tests run on have no PPP).
#include <gtest/gtest.h>

#include <thread>

#include "driver/running_engine.h"
#include "engine/node_test_support.h"
#include "engine/record/log_text_params.h"
#include "engine/record/ras_params.h"
#include "engine/node/trigger_kind.h"
#include "platform/com/com_runtime.h"
#include "platform/text_field.h"
#include "support/component_registration.h"
#include "support/fake_dialup.h"
#include "support/wait_until.h"

namespace kestrum {
namespace {

using test::LogLine;
using test::NewAction;
using test::NewJob;
using Lines = std::vector<LogLine>;

class DialupRunnersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(), S_OK);
    ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VORAS_PATH), "");
    dialup_ = std::make_unique<test::FakeDialup>(KESTRUM_FAKE_PPPD_PATH);
  }
  void TearDown() override {
    dialup_.reset();
    CoUninitialize();
  }

  // A "Dialup Connect" or "Dialup Disconnect" action for `entry`.
  static std::unique_ptr<CJobAction> RasAction(const char* name, const char* entry) {
    auto action = NewAction(name);
    auto* ras = static_cast<CRasParams*>(action->GetRecord());
    CopyToField(ras->address, CConnParams::kAddressWidth, entry);
    CopyToField(ras->userName, CConnParams::kUserNameWidth, "bob");
    CopyToField(ras->password, CConnParams::kPasswordWidth, "secret");
    return action;
  }
  static std::unique_ptr<CJobAction> LogAction(const char* text) {
    auto action = NewAction("Write Log");
    CopyToField(static_cast<CLogTextParams*>(action->GetRecord())->text, sizeof(CLogTextParams::text), text);
    return action;
  }

  test::RunningEngine engine_;
  std::unique_ptr<test::FakeDialup> dialup_;
};

TEST_F(DialupRunnersTest, AJobDialsWorksAndHangsUp) {
  dialup_->AddPeer("office", {"fake-connect", "fake-delay-ms 50"});
  auto job = NewJob(1001, "Dialup");
  ASSERT_TRUE(job->AddAction(RasAction("Dialup Connect", "office")).ok());
  ASSERT_TRUE(job->AddAction(LogAction("online")).ok());
  ASSERT_TRUE(job->AddAction(RasAction("Dialup Disconnect", "office")).ok());
  engine_.Add(job);
  EXPECT_EQ(engine_.RunAndWait(1001, kTriggerRun), 0);
  EXPECT_EQ(engine_.LinesOf(1001), (Lines{{1001, "Starting RAS connect to ", "office"},
                                          {1001, "RAS connect finished", ""},
                                          {1001, "online", ""},
                                          {1001, "Starting RAS disconnect from ", "office"}}));
  ASSERT_EQ(dialup_->Runs("office").size(), 1u);
  EXPECT_TRUE(test::WaitUntil([&] { return dialup_->LinkPid("office") == 0; }));
}

TEST_F(DialupRunnersTest, AFailedDialEndsTheRunWithItsFailureLine) {
  dialup_->AddPeer("office", {"fake-exit 19"});
  auto job = NewJob(1001, "Dialup");
  ASSERT_TRUE(job->AddAction(RasAction("Dialup Connect", "office")).ok());
  ASSERT_TRUE(job->AddAction(LogAction("online")).ok());
  engine_.Add(job);
  EXPECT_EQ(engine_.RunAndWait(1001, kTriggerRun), 1);
  EXPECT_EQ(engine_.LinesOf(1001), (Lines{{1001, "Starting RAS connect to ", "office"},
                                          {1001, "RAS connect failed", ""}}));
}

// Stopping the job ends a dial that is still waiting, and its pppd.
TEST_F(DialupRunnersTest, StoppingTheJobCancelsItsDial) {
  dialup_->AddPeer("office", {"fake-hang"});
  auto job = NewJob(1001, "Dialup");
  ASSERT_TRUE(job->AddAction(RasAction("Dialup Connect", "office")).ok());
  engine_.Add(job);
  int result = -2;
  std::thread run([&] { result = engine_.RunAndWait(1001, kTriggerRun); });
  ASSERT_TRUE(test::WaitUntil([&] { return dialup_->LinkPid("office") != 0; }));
  EXPECT_EQ(engine_.manager().StopJobById(1001), 0);
  run.join();
  EXPECT_NE(result, 0);
  EXPECT_TRUE(test::WaitUntil([&] { return engine_.LinesOf(1001).size() == 2; }));
  EXPECT_EQ(engine_.LinesOf(1001), (Lines{{1001, "Starting RAS connect to ", "office"},
                                          {1001, "RAS connect failed", ""}}));
  ASSERT_EQ(dialup_->Runs("office").size(), 1u);
  EXPECT_FALSE(test::ProcessAlive(dialup_->Runs("office")[0]));
}

}  // namespace
}  // namespace kestrum
