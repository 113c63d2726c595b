// voAppExec starting real programs: the argument vector, the working
// directory, the descriptors, the waits and what is left of a program that
// outlives its wait.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/thread_stop_slot.h"
#include "platform/wake_fd.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/wait_until.h"
#include "voexec_test.h"

namespace kestrum::test {
namespace {

class AppExecTest : public VoExecTest {
 protected:
  void SetUp() override {
    VoExecTest::SetUp();
    exec_ = NewAppExec();
    ASSERT_TRUE(exec_);
  }
  void TearDown() override {
    exec_.Reset();
    VoExecTest::TearDown();
  }

  void Put(HRESULT (IvoAppExec::*put)(BSTR), const std::string& text) {
    BString b = BString::FromUtf8(text);
    ASSERT_EQ((exec_.get()->*put)(b.get()), S_OK);
  }
  // Runs the probe with `cmdLine` and Timeout -1 and reads its report.
  ProbeReport RunProbe(const std::string& cmdLine) {
    Put(&IvoAppExec::put_AppName, kProbePath);
    Put(&IvoAppExec::put_CmdLine, cmdLine);
    EXPECT_EQ(exec_->put_Timeout(-1), S_OK);
    EXPECT_EQ(exec_->Execute(), S_OK);
    ProbeReport report;
    ReadProbeReport(out_, &report);
    unlink(out_.c_str());
    return report;
  }

  TempDir dir_;
  std::string out_ = dir_.File("report");
  ScopedEnv probeOut_{"KESTRUM_PROBE_OUT", out_};
  ComPtr<IvoAppExec> exec_;
};

// The command line becomes the program's arguments by the shell's quoting
// rules, and nothing in it is run or expanded.
TEST_F(AppExecTest, TheCommandLineIsSplitByQuotingRulesAndNeverExpanded) {
  struct Case {
    const char* cmdLine;
    std::vector<std::string> args;  // after the program's own name
  };
  const Case cases[] = {
      {"", {}},
      {"  one   two\tthree ", {"one", "two", "three"}},
      {"'single quoted' \"double quoted\"", {"single quoted", "double quoted"}},
      {R"(a\ b "c\"d" 'e\f' "g\h" '' "")", {"a b", "c\"d", "e\\f", "g\\h", "", ""}},
      {"x;touch pwned $(touch pwned) `touch pwned` && | > out < in $HOME ~ * #",
       {"x;touch", "pwned", "$(touch", "pwned)", "`touch", "pwned`", "&&", "|", ">", "out", "<", "in", "$HOME", "~",
        "*", "#"}},
      {"'$(touch pwned)' \"$HOME\" joined'part'\"s\"", {"$(touch pwned)", "$HOME", "joinedparts"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmdLine);
    ProbeReport report = RunProbe(c.cmdLine);
    std::vector<std::string> expected = {kProbePath};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(report.args, expected);
  }
  EXPECT_FALSE(Exists("pwned"));
  EXPECT_FALSE(Exists(dir_.File("pwned")));
}

// The program gets the working directory, /dev/null as input, the standard
// output and error, and no other descriptor of the caller.
TEST_F(AppExecTest, TheProgramRunsInItsDirectoryWithOnlyTheStandardDescriptors) {
  const int leaked = open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(leaked, 3);
  TempDir work;
  Put(&IvoAppExec::put_CurrDir, work.path());
  ProbeReport report = RunProbe("x");
  close(leaked);
  char real[4096];
  ASSERT_NE(realpath(work.path().c_str(), real), nullptr);
  EXPECT_EQ(report.cwd, real);
  EXPECT_EQ(report.fds, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(report.stdinKind, "devnull");
}

// Without AppName the first word of the command line is the program, found
// in PATH as a shell finds it.
TEST_F(AppExecTest, WithoutAnAppNameTheFirstWordIsTheProgram) {
  Put(&IvoAppExec::put_CmdLine, std::string(kProbePath) + " 'first arg'");
  ASSERT_EQ(exec_->put_Timeout(-1), S_OK);
  EXPECT_EQ(exec_->Execute(), S_OK);
  ProbeReport report;
  ASSERT_TRUE(ReadProbeReport(out_, &report));
  EXPECT_EQ(report.args, (std::vector<std::string>{kProbePath, "first arg"}));

  Put(&IvoAppExec::put_CmdLine, "touch " + dir_.File("by-path"));
  EXPECT_EQ(exec_->Execute(), S_OK);
  EXPECT_TRUE(Exists(dir_.File("by-path")));
}

// What cannot be started answers E_FAIL and starts nothing.
TEST_F(AppExecTest, AProgramThatCannotBeStartedFails) {
  const std::string plain = dir_.File("not-executable");
  WriteFile(plain, "#!/bin/sh\nexit 0\n");
  struct Case {
    const char* name;
    std::string appName, cmdLine, currDir;
  };
  const Case cases[] = {
      {"missing program", dir_.File("no-such-program"), "", ""},
      {"not executable", plain, "", ""},
      {"a directory", dir_.path(), "", ""},
      {"missing working directory", kProbePath, "", dir_.File("no-such-dir")},
      {"unclosed quote", kProbePath, "'open", ""},
      {"nothing named at all", "", "", ""},
      {"no such program in PATH", "", "kestrum-no-such-program-anywhere", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IvoAppExec> exec = NewAppExec();
    for (auto [put, text] : {std::pair{&IvoAppExec::put_AppName, c.appName}, {&IvoAppExec::put_CmdLine, c.cmdLine},
                             {&IvoAppExec::put_CurrDir, c.currDir}}) {
      BString b = BString::FromUtf8(text);
      ASSERT_EQ((exec.get()->*put)(b.get()), S_OK);
    }
    EXPECT_EQ(exec->Execute(), E_FAIL);
    EXPECT_FALSE(Exists(out_));
  }
}

// Timeout -1 waits for the end; a program that outlives a bounded wait
// goes on running, and is reaped once it ends, never left a zombie.
TEST_F(AppExecTest, AProgramOutlivingItsWaitKeepsRunningAndIsReapedLater) {
  ProbeReport waited = RunProbe("--linger 200");
  ASSERT_GT(waited.pid, 0);
  EXPECT_FALSE(ProcessExists(waited.pid));  // ended and reaped before Execute answered

  for (int16_t timeout : {0, 100}) {
    SCOPED_TRACE(timeout);
    Put(&IvoAppExec::put_AppName, kProbePath);
    Put(&IvoAppExec::put_CmdLine, "--linger 1500");
    ASSERT_EQ(exec_->put_Timeout(timeout), S_OK);
    ASSERT_EQ(exec_->Execute(), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return Exists(out_); }));
    ProbeReport report;
    ASSERT_TRUE(ReadProbeReport(out_, &report));
    unlink(out_.c_str());
    EXPECT_TRUE(ProcessExists(report.pid));
    EXPECT_FALSE(IsZombie(report.pid));
    // Once it ends, nothing of it stays behind.
    EXPECT_TRUE(WaitUntil([&] { return !ProcessExists(report.pid); }))
        << "zombie: " << IsZombie(report.pid);
  }
}

// The calling job's stop request ends a wait without limit as the time-out
// would: S_OK, and the program left running.
TEST_F(AppExecTest, AStopRequestEndsAnEndlessWait) {
  WakeFd stop;
  ThreadStopScope scope(stop.fd());
  Put(&IvoAppExec::put_AppName, kProbePath);
  Put(&IvoAppExec::put_CmdLine, "--linger 60000");
  ASSERT_EQ(exec_->put_Timeout(-1), S_OK);
  std::thread requester([&] {
    WaitUntil([&] { return Exists(out_); });
    stop.Set();
  });
  EXPECT_EQ(exec_->Execute(), S_OK);
  requester.join();
  ProbeReport report;
  ASSERT_TRUE(ReadProbeReport(out_, &report));
  EXPECT_TRUE(ProcessExists(report.pid));
  kill(report.pid, SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return !ProcessExists(report.pid); }));
}

}  // namespace
}  // namespace kestrum::test
