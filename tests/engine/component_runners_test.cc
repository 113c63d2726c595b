// The runners of "Execute External Application", "Sleep" and "Beep" with
// their components registered: a real program, a real pause, a tone into
// ALSA's file sink, and the lines each logs.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/running_engine.h"
#include "engine/node/node_service.h"
#include "engine/node/trigger_kind.h"
#include "engine/record/app_exec_params.h"
#include "engine/record/beep_params.h"
#include "engine/record/sleep_params.h"
#include "platform/com/com_runtime.h"
#include "support/component_registration.h"
#include "support/scoped_env.h"
#include "support/test_files.h"
#include "support/wait_until.h"

namespace kestrum {
namespace {

using test::LogLine;
using test::NewAction;
using test::NewJob;
using Lines = std::vector<LogLine>;

// A tone's bytes in the sink: mono 16-bit samples at 96 kHz.
size_t ToneBytes(int durationMs) { return static_cast<size_t>(96000) * durationMs / 1000 * 2; }

class ComponentRunnersTest : public ::testing::Test {
 protected:
  ComponentRunnersTest() {
    test::WriteFile(alsaConfig_, "</usr/share/alsa/alsa.conf>\npcm.!default { type file; slave.pcm \"null\"; file \"" +
                                     sink_ + "\"; format \"raw\" }\n");
  }
  // RunAction runs runners on the test's thread, which sets COM up for them
  // as a job's run does.
  void SetUp() override {
    ASSERT_EQ(CoInitialize(), S_OK);
    ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VOEXEC_PATH), "");
    ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VOSOUND_PATH), "");
  }
  void TearDown() override { CoUninitialize(); }

  std::unique_ptr<CJobAction> Execute(const std::string& app, const std::string& cmdLine, const std::string& dir,
                                      int32_t timeout) {
    auto action = NewAction("Execute External Application");
    auto* params = static_cast<CAppExecParams*>(action->GetRecord());
    params->SetAppName(app);
    params->SetCmdLine(cmdLine);
    params->SetCurrDir(dir);
    params->SetTimeout(timeout);
    return action;
  }
  std::unique_ptr<CJobAction> Sleep(int32_t timeout) {
    auto action = NewAction("Sleep");
    static_cast<CSleepParams*>(action->GetRecord())->timeout = timeout;
    return action;
  }
  std::unique_ptr<CJobAction> Beep(int32_t frequency, int32_t duration) {
    auto action = NewAction("Beep");
    auto* params = static_cast<CBeepParams*>(action->GetRecord());
    params->frequency = frequency;
    params->duration = duration;
    return action;
  }
  // Runs `action` for a job that is not listed; answers its answer.
  int RunAction(int id, CJobAction& action) {
    auto job = NewJob(id, "Runner");
    job->SetLinks(&engine_.manager(), &engine_.manager());
    return action.Run(*job);
  }

  test::RunningEngine engine_;
  std::string sink_ = engine_.dir().File("played.raw");
  std::string alsaConfig_ = engine_.dir().File("asound.conf");
  test::ScopedEnv alsa_{"ALSA_CONFIG_PATH", alsaConfig_};
};

// A job whose actions run a program, pause and beep runs to its end, and
// its log shows each runner's start and success lines in order.
TEST_F(ComponentRunnersTest, AJobRunsAProgramSleepsAndBeeps) {
  const std::string work = engine_.dir().File("work");
  ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
  auto job = NewJob(1001, "Components");
  job->AddAction(Execute("/usr/bin/touch", "'made by the job' second", work, -1));
  job->AddAction(Sleep(50));
  job->AddAction(Beep(880, 100));
  engine_.Add(job);
  ASSERT_EQ(engine_.RunAndWait(1001, kTriggerRun), 0);
  EXPECT_EQ(engine_.LinesOf(1001), (Lines{{1001, "Starting external application", "/usr/bin/touch"},
                                          {1001, "Executed external application", "/usr/bin/touch"},
                                          {1001, "Sleep", ""},
                                          {1001, "Sleep finished", ""},
                                          {1001, "Beep sound", ""},
                                          {1001, "Beep sound finished", ""}}));
  EXPECT_EQ(test::ListDir(work), (std::vector<std::string>{"made by the job", "second"}));
  EXPECT_EQ(test::ReadFile(sink_).size(), ToneBytes(100));
}

// A component that answers a failure gives the runner's failure line with
// no parameter, and the answer 1; the job's run stops there.
TEST_F(ComponentRunnersTest, AFailingComponentEndsTheRunWithTheFailureLine) {
  auto job = NewJob(1001, "Fails");
  job->AddAction(Execute(engine_.dir().File("no-such-program"), "", "", 100));
  job->AddAction(Sleep(0));
  engine_.Add(job);
  EXPECT_EQ(engine_.RunAndWait(1001, kTriggerRun), 1);
  EXPECT_EQ(engine_.LinesOf(1001),
            (Lines{{1001, "Starting external application", engine_.dir().File("no-such-program")},
                   {1001, "Failed to start external application", ""}}));

  auto beep = Beep(440, 10);
  test::WriteFile(alsaConfig_, "</usr/share/alsa/alsa.conf>\npcm.!default { type hw; card 29 }\n");
  EXPECT_EQ(RunAction(1002, *beep), 1);
  EXPECT_EQ(engine_.LinesOf(1002), (Lines{{1002, "Beep sound", ""}, {1002, "Beep sound failed", ""}}));
}

// Stored values are 32 bits wide, the components' 16: a value out of the
// component's range fails with the reason, before any component is made,
// rather than wrapping (65535 into -1, a wait for ever).
TEST_F(ComponentRunnersTest, ValuesOutsideTheComponentsRangeFailWithTheReason) {
  struct Case {
    std::unique_ptr<CJobAction> action;
    Lines lines;  // job id 0: filled in below
  };
  const std::string app = "/usr/bin/touch";
  std::vector<Case> cases;
  cases.push_back({Execute(app, engine_.dir().File("never"), "", 65535),
                   {{0, "Starting external application", app},
                    {0, "Failed to start external application", "the time-out 65535 lies outside -1 to 32767"}}});
  cases.push_back({Execute(app, engine_.dir().File("never"), "", -2),
                   {{0, "Starting external application", app},
                    {0, "Failed to start external application", "the time-out -2 lies outside -1 to 32767"}}});
  cases.push_back({Sleep(65535), {{0, "Sleep", ""}, {0, "Sleep failed", "the time-out 65535 lies outside 0 to 32767"}}});
  cases.push_back({Sleep(-1), {{0, "Sleep", ""}, {0, "Sleep failed", "the time-out -1 lies outside 0 to 32767"}}});
  cases.push_back({Beep(65535, 10),
                   {{0, "Beep sound", ""}, {0, "Beep sound failed", "the frequency 65535 lies outside 37 to 32767"}}});
  cases.push_back({Beep(36, 10),
                   {{0, "Beep sound", ""}, {0, "Beep sound failed", "the frequency 36 lies outside 37 to 32767"}}});
  cases.push_back({Beep(440, 40000),
                   {{0, "Beep sound", ""}, {0, "Beep sound failed", "the duration 40000 lies outside 0 to 32767"}}});
  int id = 1001;
  for (Case& c : cases) {
    SCOPED_TRACE(c.lines.back().parameter);
    EXPECT_EQ(RunAction(id, *c.action), 1);
    for (LogLine& line : c.lines) line.jobId = id;
    EXPECT_EQ(engine_.LinesOf(id), c.lines);
    ++id;
  }
  EXPECT_FALSE(test::Exists(engine_.dir().File("never")));
  EXPECT_FALSE(test::Exists(sink_));
}

// An empty command line or directory is not handed over: the program
// starts with no arguments in the engine's own directory.
TEST_F(ComponentRunnersTest, AnEmptyCommandLineOrDirectoryIsNotPut) {
  auto action = Execute("/bin/true", "", "", 5000);
  EXPECT_EQ(RunAction(1001, *action), 0);
  EXPECT_EQ(engine_.LinesOf(1001), (Lines{{1001, "Starting external application", "/bin/true"},
                                          {1001, "Executed external application", "/bin/true"}}));
}

// A job asked to stop during a long pause or an endless program wait ends
// its run at once: the component answers as for a time-out, and the run
// fails because of the stop. The program goes on running.
TEST_F(ComponentRunnersTest, AStopEndsALongPauseAndAnEndlessProgramWait) {
  const std::string pidFile = engine_.dir().File("program.pid");
  for (bool program : {false, true}) {
    SCOPED_TRACE(program ? "program" : "pause");
    const int id = program ? 1002 : 1001;
    auto job = NewJob(id, "Long");
    if (program) {
      job->AddAction(Execute("/bin/sh", "-c 'echo $$ > " + pidFile + "; exec sleep 60'", "", -1));
    } else {
      job->AddAction(Sleep(32767));
    }
    engine_.Add(job);
    job->Start();
    ASSERT_TRUE(test::WaitUntil([&] { return job->GetState() == CNodeService::kWaiting; }));
    job->Trigger(kTriggerRun);
    ASSERT_TRUE(test::WaitUntil([&] { return !engine_.LinesOf(id).empty(); }));
    engine_.manager().StopJobById(id);
    ASSERT_TRUE(job->WaitForThreadEnd(20000));
    const Lines lines = engine_.LinesOf(id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, program ? "Starting external application" : "Sleep");
    EXPECT_EQ(lines[1].message, program ? "Executed external application" : "Sleep finished");
    EXPECT_EQ(job->GetLastRunResult(), 1);
  }
  ASSERT_TRUE(test::WaitUntil([&] { return test::ReadFile(pidFile).find('\n') != std::string::npos; }));
  const pid_t pid = std::stoi(test::ReadFile(pidFile));
  EXPECT_EQ(kill(pid, 0), 0);  // still running
  kill(pid, SIGKILL);
}

}  // namespace
}  // namespace kestrum
