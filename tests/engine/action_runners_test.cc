/*
 * Runs single actions against a live test engine and checks two results: the action's answer, 0
 * for success and 1 for failure, and the log lines found under the job's id. Most tests create an
 * action by its table name, fill its parameter record and pass it to RunAction, whose job is
 * linked to the engine's manager but not added to it. Tests with an existing target add that job
 * to the engine first, because the action looks it up by number. Since lines are read back by job
 * id, the table-driven tests use a new id for each case.
 */
#include "engine/actions/action_runners.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/record/app_exec_params.h"
#include "engine/record/job_ref_params.h"
#include "engine/record/log_text_params.h"
#include "engine/node_test_support.h"
#include "engine/record/ras_params.h"
#include "driver/running_engine.h"
#include "engine/record/transport_params.h"
#include "engine/node/trigger_kind.h"
#include "platform/text_field.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

using test::LogLine;
using test::NewAction;
using test::NewJob;
using test::RunningEngine;
using test::WaitUntil;

using Lines = std::vector<LogLine>;

class ActionRunnersTest : public ::testing::Test {
 protected:
  // Runs `action` for a job with `id` that is not listed, with trigger
  // `kind`; answers the action's answer.
  int RunAction(int id, CJobAction& action, int kind = kTriggerRun) {
    auto job = NewJob(id, "Runner");
    // Both links get the same manager, through which the action reaches the log and other jobs.
    job->SetLinks(&engine.manager(), &engine.manager());
    job->Trigger(kind);  // a job that is not started only keeps the kind
    // The call is direct, with no job thread between, so the action's answer comes back as the
    // return value.
    return action.Run(*job);
  }

  RunningEngine engine;
};

// The test's registry store has no component registered: each such runner logs its
// start line and its failure line, as for a component that cannot be made.
TEST_F(ActionRunnersTest, ComponentRunnersLogTheirStartAndFailureLinesAndFail) {
  // A null fill means the action needs no setup. The lines carry job id 0 as a placeholder,
  // because the real id is only known in the loop.
  struct Case {
    const char* action;
    std::function<void(CParamRecord*)> fill;
    Lines lines;
  };
  // Shared by both dialup cases: the address set here must come back as the parameter of the start
  // line.
  auto entry = [](CParamRecord* r) { CopyToField(static_cast<CRasParams*>(r)->address, 255, "Office"); };
  const Case cases[] = {
      {"Dialup Connect", entry, {{0, "Starting RAS connect to ", "Office"}, {0, "RAS connect failed", ""}}},
      {"Dialup Disconnect",
       entry,
       {{0, "Starting RAS disconnect from ", "Office"}, {0, "RAS disconnect failed", ""}}},
      {"Execute External Application",
       [](CParamRecord* r) { static_cast<CAppExecParams*>(r)->SetAppName("/bin/true"); },
       {{0, "Starting external application", "/bin/true"}, {0, "Failed to start external application", ""}}},
      {"Sleep", nullptr, {{0, "Sleep", ""}, {0, "Sleep failed", ""}}},
      {"Beep", nullptr, {{0, "Beep sound", ""}, {0, "Beep sound failed", ""}}},
  };
  int id = 1001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    auto action = NewAction(c.action);
    // Calling an empty std::function would throw, so cases with a null fill skip this step.
    if (c.fill) c.fill(action->GetRecord());
    EXPECT_EQ(RunAction(id, *action), 1);
    // The cases are const, so a copy gets the real id in place of 0: 1001 for the first case, 1005
    // for the fifth.
    Lines expected = c.lines;
    for (LogLine& line : expected) line.jobId = id;
    EXPECT_EQ(engine.LinesOf(id), expected);
    ++id;
  }
}

TEST_F(ActionRunnersTest, JobControlRunnersNameTheirTargetAndFailWhenItIsMissing) {
  struct Case {
    const char* action;
    const char* startLine;
  };
  int id = 1001;
  for (const Case& c : {Case{"Start Send Job", "Starting send job"}, Case{"Start Receive Job", "Starting receive job"},
                        Case{"Start Job", "Starting job"}, Case{"Stop Job", "Stopping job"}}) {
    SCOPED_TRACE(c.action);
    auto action = NewAction(c.action);
    // The four runners use the ids 1001 to 1004, so 1005 is neither one of them nor a job added to
    // the engine.
    static_cast<CJobRefParams*>(action->GetRecord())->jobId = 1005;
    EXPECT_EQ(RunAction(id, *action), 1);
    Lines expected{{id, c.startLine, "1005"}};
    // A refused run says why; a stop of a missing job has nothing to do.
    if (std::string(c.action) != "Stop Job") expected.push_back({id, "ERROR : ", "there is no job 1005 to run"});
    EXPECT_EQ(engine.LinesOf(id), expected);
    ++id;
  }
}

TEST_F(ActionRunnersTest, StartReceiveJobRunsTheTargetWithReceiveWithoutWaitingForIt) {
  auto target = engine.Add(NewJob(1002, "Target"));
  auto action = NewAction("Start Receive Job");
  static_cast<CJobRefParams*>(action->GetRecord())->jobId = 1002;
  // The 0 only says that the start was accepted; the end of the target's run is awaited separately
  // below.
  EXPECT_EQ(RunAction(1001, *action), 0);
  ASSERT_TRUE(WaitUntil([&] { return target->GetRunsCompleted() == 1; }));
  // The runner's own job was triggered with kTriggerRun, so receive can only come from the action
  // and is not passed on from the caller.
  EXPECT_EQ(target->GetTriggerKind(), kTriggerReceive);
}

TEST_F(ActionRunnersTest, StopJobStopsAStartedTargetAndFailsForAStoppedOne) {
  auto target = engine.Add(NewJob(1002, "Target"));
  auto action = NewAction("Stop Job");
  static_cast<CJobRefParams*>(action->GetRecord())->jobId = 1002;
  // The target is in the engine but has not been started, so there is nothing to stop and the
  // answer is 1.
  EXPECT_EQ(RunAction(1001, *action), 1);
  target->Start();
  EXPECT_EQ(RunAction(1001, *action), 0);
  EXPECT_TRUE(target->WaitForThreadEnd(20000));
  // The start line is logged before the outcome is known, so the refused stop and the successful
  // one leave the same line, and neither adds an error.
  EXPECT_EQ(engine.LinesOf(1001), (Lines{{1001, "Stopping job", "1002"}, {1001, "Stopping job", "1002"}}));
}

TEST_F(ActionRunnersTest, WriteLogLogsItsTextAndFailsWhenTheLogRefuses) {
  auto action = NewAction("Write Log");
  CopyToField(static_cast<CLogTextParams*>(action->GetRecord())->text, CLogTextParams::kTextWidth,
              "Nightly run done");
  EXPECT_EQ(RunAction(1001, *action), 0);
  EXPECT_EQ(engine.LinesOf(1001), (Lines{{1001, "Nightly run done", ""}}));
  // The first run needs a working log. Only after its thread has ended is the same action run
  // again, so the second answer differs for that reason alone.
  engine.log().Stop();
  ASSERT_TRUE(engine.log().WaitForThreadEnd(20000));
  EXPECT_EQ(RunAction(1001, *action), 1);
}

TEST_F(ActionRunnersTest, AnUnknownActionIdRunsNothingAndSucceeds) {
  // FindActionType answers row 0, "Dialup Connect", for an unknown id. The empty log shows that
  // the run does not fall back to that row's runner.
  CJobAction unknown(99, nullptr);
  EXPECT_EQ(RunAction(1001, unknown), 0);
  EXPECT_TRUE(engine.LinesOf(1001).empty());
}

TEST_F(ActionRunnersTest, AnActionWithoutItsRecordFailsWithAnError) {
  CJobAction bare(16, nullptr);  // "Write Log"
  EXPECT_EQ(RunAction(1001, bare), 1);
  const Lines lines = engine.LinesOf(1001);
  // One line only: the missing record is noticed before the action's own text is logged. The
  // assertion also guards the access to lines[0].
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "ERROR : ");
  EXPECT_NE(lines[0].parameter.find("\"Write Log\" of job 1001 has no parameters"), std::string::npos);
}

// Without an exchange direction a transport logs only its start line.
TEST_F(ActionRunnersTest, TransportsInARunWithoutDirectionLogOnlyTheirStartLine) {
  struct Case {
    const char* action;
    const char* startLine;
  };
  int id = 1001;
  for (const Case& c : {Case{"FTP Transport", "Starting FTP Transport for job "},
                        Case{"File Transport", "Starting File Transport for job "}}) {
    SCOPED_TRACE(c.action);
    auto action = NewAction(c.action);
    // The trigger kind is spelled out because the case depends on it: kTriggerRun is neither send
    // nor receive, so the transport answers 1 after its start line.
    EXPECT_EQ(RunAction(id, *action, kTriggerRun), 1);
    EXPECT_EQ(engine.LinesOf(id), (Lines{{id, c.startLine, ""}}));
    ++id;
  }
}

// The engine's registry store has no components registered: the FTP
// transport cannot make its client, and the run's error says so.
TEST_F(ActionRunnersTest, FTPTransportWithoutItsClientComponentFailsWithWhy) {
  test::TempDir local;
  auto job = NewJob(1001, "Runner");
  CopyToField(job->GetSettings().localDir, sizeof job->GetSettings().localDir, local.path() + "/");
  auto action = NewAction("FTP Transport");
  CopyToField(static_cast<CFTPTransportParams*>(action->GetRecord())->address, 255, "127.0.0.1:2121");
  job->AddAction(std::move(action));
  // Unlike in RunAction, the job is added and run by the engine with receive, so the transport has
  // a direction and gets past its start line.
  engine.Add(job);
  EXPECT_EQ(engine.RunAndWait(1001, kTriggerReceive), 1);
  const Lines lines = engine.LinesOf(1001);
  // Further lines may follow; only the first three are fixed here.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], (LogLine{1001, "Starting FTP Transport for job ", ""}));
  EXPECT_EQ(lines[1], (LogLine{1001, "Started receive for job ", "Runner"}));
  EXPECT_EQ(lines[2].message, "ERROR : ");
  // rfind with position 0 matches only at the start, so this is a prefix test. The reason that
  // follows the prefix is checked separately.
  EXPECT_EQ(lines[2].parameter.rfind("Unable to connect to remote mailbox 127.0.0.1:2121: the FTP client "
                                     "(VoSock.voFTPClient) cannot be created: ",
                                     0),
            0u)
      << lines[2].parameter;
  EXPECT_NE(lines[2].parameter.find("not registered"), std::string::npos) << lines[2].parameter;
}

}  // namespace
}  // namespace kestrum
