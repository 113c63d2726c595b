// Dial, IsConnected and Hangup against the stand-in pppd: the kernels these
// tests run on have no PPP, so only the failure road can use the real pppd
// (see real_pppd_test.cc).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "platform/com/thread_stop_slot.h"
#include "platform/wake_fd.h"
#include "support/wait_until.h"
#include "voras_test.h"

namespace kestrum::test {
namespace {

using DialTest = VoRasTest;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(DialTest, ConnectsReportsTheLinkAndHangsItUp) {
  dialup_->AddPeer("office", {"fake-connect", "fake-delay-ms 50"});
  ComPtr<IvoRasConn> conn = NewConn("office");
  EXPECT_EQ(conn->IsConnected(), S_FALSE);
  ASSERT_EQ(conn->Dial(), S_OK);
  const pid_t daemon = dialup_->LinkPid("office");
  ASSERT_GT(daemon, 0);
  EXPECT_TRUE(ProcessAlive(daemon));
  // This object has not dialled anything, so its answer has to come from the entry's state outside
  // the object.
  EXPECT_EQ(NewConn("office")->IsConnected(), S_OK);
  // Entry names are file names: letter case counts.
  EXPECT_EQ(NewConn("Office")->IsConnected(), S_FALSE);

  // Another object hangs the entry up, as the disconnect action does.
  EXPECT_EQ(NewConn("office")->Hangup(), S_OK);
  EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(daemon); }));
  EXPECT_EQ(conn->IsConnected(), S_FALSE);
  EXPECT_EQ(NewConn("office")->Hangup(), S_OK);  // nothing left to hang up
}

TEST_F(DialTest, AnEntryThatIsConnectedIsNotDialledAgain) {
  dialup_->AddPeer("office", {"fake-connect"});
  ASSERT_EQ(NewConn("office")->Dial(), S_OK);
  ASSERT_EQ(NewConn("office")->Dial(), S_OK);
  EXPECT_EQ(dialup_->Runs("office").size(), 1u);
}

TEST_F(DialTest, PassesTheEntryUserAndPasswordAsPppdTakesThem) {
  dialup_->AddPeer("office", {"fake-exit 19"});
  ComPtr<IvoRasConn> conn = NewConn("office");
  PutText(conn.get(), &IvoRasConn::put_Username, "bob");
  PutText(conn.get(), &IvoRasConn::put_Domain, "SALES");
  PutText(conn.get(), &IvoRasConn::put_Password, "s3cret; $(rm -rf /)");
  EXPECT_EQ(conn->Dial(), E_ABORT);
  std::vector<std::string> args, env;
  std::string password;
  // Record lines carry a prefix naming their kind, which substr cuts off: "arg linkname" gives
  // "linkname" after 4 characters, and a password starts after 9.
  for (const std::string& line : dialup_->Record("office")) {
    if (line.rfind("arg ", 0) == 0) args.push_back(line.substr(4));
    if (line.rfind("env ", 0) == 0) env.push_back(line.substr(4));
    if (line.rfind("password ", 0) == 0) password = line.substr(9);
    EXPECT_EQ(line.rfind("open-fd ", 0), std::string::npos) << line;
  }
  // Domain and user name are joined by one backslash into a single argument, and the password
  // appears only as the number of the descriptor to read it from. Order matters, since whole
  // vectors are compared.
  EXPECT_EQ(args, (std::vector<std::string>{kFakePppdPath, "file", dialup_->peers_dir() + "/office",
                                            "linkname", "office", "updetach", "user", "SALES\\bob",
                                            "plugin", "passwordfd.so", "passwordfd", "3"}));
  // The password travels only through the pipe.
  EXPECT_EQ(password, "s3cret; $(rm -rf /)");
  // The search is for a substring, so the password would also be found inside a longer variable.
  for (const std::string& e : env) EXPECT_EQ(e.find("s3cret"), std::string::npos) << e;

  // No user name and no password: the peers entry's own hold.
  dialup_->AddPeer("plain", {"fake-exit 19"});
  EXPECT_EQ(NewConn("plain")->Dial(), E_ABORT);
  // Without this the six arguments of the second dial would be appended to the twelve of the
  // first.
  args.clear();
  for (const std::string& line : dialup_->Record("plain"))
    if (line.rfind("arg ", 0) == 0) args.push_back(line.substr(4));
  EXPECT_EQ(args, (std::vector<std::string>{kFakePppdPath, "file", dialup_->peers_dir() + "/plain",
                                            "linkname", "plain", "updetach"}));
  // "(none)" remains only when no passwordfd argument came. An empty password sent through a pipe
  // would be recorded as "password " with nothing after it.
  EXPECT_TRUE(Has(dialup_->Record("plain"), "password (none)"));
}

// The statuses that PppExitStatus maps to kError (8 and 19) are expected as E_ABORT, those it maps
// to kDisconnected or kNotStarted (16, 2 and 4) as E_FAIL.
TEST_F(DialTest, FailuresAnswerAsTheirKindAndLeaveNoPppd) {
  struct Case {
    const char* what;
    std::vector<std::string> peer;
    HRESULT expected;
  };
  const Case cases[] = {
      {"authentication failed", {"fake-exit 19"}, E_ABORT},
      {"connect script failed", {"fake-exit 8"}, E_ABORT},
      {"modem hung up", {"fake-exit 16"}, E_FAIL},
      {"options refused", {"fake-exit 2"}, E_FAIL},
      {"no PPP in the kernel", {"fake-exit 4"}, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialup_->AddPeer("office", c.peer);
    EXPECT_EQ(NewConn("office")->Dial(), c.expected);
    ASSERT_FALSE(dialup_->Runs("office").empty());
    // The entry name is reused for every case, so the newest run is the one this case started. The
    // emptiness check above must be fatal, as back() on an empty vector is undefined.
    EXPECT_FALSE(ProcessAlive(dialup_->Runs("office").back()));
    EXPECT_EQ(dialup_->LinkPid("office"), 0);
  }
  // An entry without a peers file: pppd refuses its options.
  EXPECT_EQ(NewConn("nowhere")->Dial(), E_FAIL);
}

// The cases cover an empty name, names with a path part or a leading dash, a user name and a
// password of 256 characters, and a domain of 16.
TEST_F(DialTest, RefusesEntriesAndValuesPppdWouldMisread) {
  // The entry exists and would connect, so a value let through by mistake would show up as a run
  // in the final check.
  dialup_->AddPeer("office", {"fake-connect"});
  const std::string long_text(256, 'x');
  struct Case {
    std::string entry, user, domain, password;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"../peers/office", "", "", ""},
      {"-office", "", "", ""},
      {"..", "", "", ""},
      {"office", long_text, "", ""},
      {"office", "bob", "", long_text},
      {"office", "bob", "SIXTEEN_LETTERS_", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry + "|" + c.domain);
    ComPtr<IvoRasConn> conn = NewConn();
    PutText(conn.get(), &IvoRasConn::put_Entry, c.entry);
    PutText(conn.get(), &IvoRasConn::put_Username, c.user);
    PutText(conn.get(), &IvoRasConn::put_Domain, c.domain);
    PutText(conn.get(), &IvoRasConn::put_Password, c.password);
    EXPECT_EQ(conn->Dial(), E_FAIL);
  }
  EXPECT_TRUE(dialup_->Runs("office").empty());
}

TEST_F(DialTest, DialErrorCancelsTheDialAndEndsItsPppd) {
  dialup_->AddPeer("office", {"fake-hang"});
  ComPtr<IvoRasConn> conn = NewConn("office");
  std::thread canceller([&] {
    // Dial blocks the main thread, so the cancel comes from a second one. It waits for the pid
    // file because a cancel made before the dial has no effect on it, as the end of this test
    // shows.
    ASSERT_TRUE(WaitUntil([&] { return dialup_->LinkPid("office") != 0; }));
    conn->DialError();
  });
  EXPECT_EQ(conn->Dial(), E_FAIL);
  canceller.join();
  ASSERT_EQ(dialup_->Runs("office").size(), 1u);
  EXPECT_FALSE(ProcessAlive(dialup_->Runs("office")[0]));
  EXPECT_EQ(dialup_->LinkPid("office"), 0);

  // A cancel left from before a dial does not end the next one.
  dialup_->AddPeer("office", {"fake-connect"});
  EXPECT_EQ(conn->DialError(), S_OK);
  EXPECT_EQ(conn->Dial(), S_OK);
}

// The object is not told about the descriptor: Dial has to find it through the thread it is called
// on, so the scope is set up on this thread and not on the requester's.
TEST_F(DialTest, TheCallingJobsStopRequestCancelsTheDial) {
  dialup_->AddPeer("office", {"fake-hang"});
  ComPtr<IvoRasConn> conn = NewConn("office");
  // Declared before the scope, so that the descriptor is still open when the scope is destroyed.
  WakeFd stop;
  ThreadStopScope scope(stop.fd());
  std::thread requester([&] {
    ASSERT_TRUE(WaitUntil([&] { return dialup_->LinkPid("office") != 0; }));
    stop.Set();
  });
  EXPECT_EQ(conn->Dial(), E_FAIL);
  requester.join();
  ASSERT_EQ(dialup_->Runs("office").size(), 1u);
  EXPECT_FALSE(ProcessAlive(dialup_->Runs("office")[0]));
  // While the stop stands, no new dial starts.
  EXPECT_EQ(conn->Dial(), E_FAIL);
  EXPECT_EQ(dialup_->Runs("office").size(), 1u);
}

// Each dial keeps its own state: one dial's failure neither answers for
// nor hangs up another object's link.
TEST_F(DialTest, TwoDialsAtOnceAnswerEachForItsOwnLink) {
  // The delays make the dials overlap: beta is due to fail after 100 ms while alpha is still
  // dialling until 300 ms, and gamma hangs throughout.
  dialup_->AddPeer("alpha", {"fake-connect", "fake-delay-ms 300"});
  dialup_->AddPeer("beta", {"fake-exit 19", "fake-delay-ms 100"});
  dialup_->AddPeer("gamma", {"fake-hang"});
  ComPtr<IvoRasConn> alpha = NewConn("alpha"), beta = NewConn("beta"), gamma = NewConn("gamma");
  // No dial here is expected to answer E_UNEXPECTED, so a result that was not stored would be
  // noticed. Each variable is written by one thread and read after that thread is joined.
  HRESULT alpha_hr = E_UNEXPECTED, beta_hr = E_UNEXPECTED, gamma_hr = E_UNEXPECTED;
  std::thread a([&] { alpha_hr = alpha->Dial(); });
  std::thread b([&] { beta_hr = beta->Dial(); });
  std::thread g([&] { gamma_hr = gamma->Dial(); });
  a.join();
  b.join();
  EXPECT_EQ(alpha_hr, S_OK);
  EXPECT_EQ(beta_hr, E_ABORT);
  // Cancelling gamma's dial (once it is under way) leaves alpha's link up.
  EXPECT_TRUE(WaitUntil([&] { return dialup_->LinkPid("gamma") != 0; }));
  // Gamma's thread can be joined only after this, because its dial does not end by itself.
  gamma->DialError();
  g.join();
  EXPECT_EQ(gamma_hr, E_FAIL);
  EXPECT_EQ(alpha->IsConnected(), S_OK);
  EXPECT_TRUE(ProcessAlive(dialup_->LinkPid("alpha")));
}

TEST_F(DialTest, HangupSignalsOnlyTheLinksPppd) {
  // A stale pid file whose pid now belongs to another program.
  pid_t other = 0;
  char* argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("30"), nullptr};
  ASSERT_EQ(posix_spawn(&other, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
  {
    std::ofstream out(dialup_->PidFile("office"));
    out << other << "\nppp0\n";
  }
  ComPtr<IvoRasConn> conn = NewConn("office");
  EXPECT_EQ(conn->IsConnected(), S_FALSE);
  // Forcing is switched on to cover the stronger hangup too. This object has not dialled, so it
  // holds no link that forcing could end.
  EXPECT_EQ(conn->put_ForceHangup(1), S_OK);
  EXPECT_EQ(conn->Hangup(), S_OK);
  EXPECT_TRUE(ProcessAlive(other));
  kill(other, SIGKILL);
  // The spawned program is a child of this process and would stay a zombie until it is waited for.
  waitpid(other, nullptr, 0);
}

// The object that dialled can still reach its daemon after the pid file is gone, but uses that
// hold only when ForceHangup is set. The same Hangup call answers S_OK both times; the daemon's
// life tells the two apart.
TEST_F(DialTest, ForceHangupEndsTheHeldLinkWhenItsPidFileIsGone) {
  dialup_->AddPeer("office", {"fake-connect"});
  ComPtr<IvoRasConn> conn = NewConn("office");
  ASSERT_EQ(conn->Dial(), S_OK);
  const pid_t daemon = dialup_->LinkPid("office");
  ASSERT_EQ(unlink(dialup_->PidFile("office").c_str()), 0);
  EXPECT_EQ(conn->Hangup(), S_OK);  // not connected, not forced: nothing done
  EXPECT_TRUE(ProcessAlive(daemon));
  conn->put_ForceHangup(1);
  EXPECT_EQ(conn->Hangup(), S_OK);
  EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(daemon); }));
}

}  // namespace
}  // namespace kestrum::test
