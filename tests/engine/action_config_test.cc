/*
 * Checks how CJobAction::Configure puts a record's values into a settings component, opens its
 * dialog and takes the edited values back. A probe library takes the place of the real components:
 * environment variables choose its answers and failures, and it writes its calls to a log file. A
 * typical test sets the environment, configures an action, then compares the logged calls and the
 * record with what it expects. Throughout, the record must change completely or not at all. The
 * fixture sets up a registry store and log for each test, and one variant leaves the probe
 * unregistered.
 */
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/job/component_error.h"
#include "engine/job/job.h"
#include "engine/job/job_action.h"
#include "engine/record/app_exec_params.h"
#include "engine/record/beep_params.h"
#include "engine/record/job_ref_params.h"
#include "engine/record/log_text_params.h"
#include "engine/record/ras_params.h"
#include "engine/record/sleep_params.h"
#include "engine/record/transport_params.h"
#include "platform/com/com_runtime.h"
#include "support/component_registration.h"
#include "support/scoped_env.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace kestrum {

using test::ScopedEnv;

namespace {

// Configuration against the probe library, registered under the settings
// components' class ids in a registry store of the test's own. The probe
// logs every call and answers what the test sets in the environment.
class ActionConfigTest : public ::testing::Test {
 protected:
  // The members are constructed before this runs, so the registration goes into the test's own
  // registry store and the probe finds its log path in the environment.
  void SetUp() override {
    ASSERT_EQ(CoInitialize(), S_OK);
    if (registerProbe_) {
      ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_CONFIG_PROBE_PATH), "");
    }
  }
  void TearDown() override { CoUninitialize(); }

  // Makes the probe's get of `name` answer `value`.
  void Answer(const std::string& name, const std::string& value) {
    // The variable stays set until the fixture is destroyed at the end of the test. Cases in a
    // loop therefore use local ScopedEnv objects instead, which end with their iteration.
    env_.push_back(std::make_unique<ScopedEnv>("KESTRUM_PROBE_GET_" + name, value));
  }
  void Set(const std::string& name, const std::string& value) {
    env_.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    // No file means that the probe has not logged a call yet, which counts as an empty list and
    // not as an error.
    if (!test::Exists(log_)) return lines;
    std::istringstream in(test::ReadFile(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Read in SetUp, so a derived fixture has to change it in its constructor.
  bool registerProbe_ = true;
  test::ScopedRegistry registry_;
  test::TempDir dir_;
  // The order of these members matters: the path needs dir_, and logEnv_ below needs the path.
  std::string log_ = dir_.File("calls.log");
  ScopedEnv logEnv_{"KESTRUM_PROBE_LOG", log_};
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// A store in which nothing is registered.
class UnregisteredConfigTest : public ActionConfigTest {
 protected:
  UnregisteredConfigTest() { registerProbe_ = false; }
};

// Answers null both when the action has no record and when the record is of another type, so one
// null check in a test covers both.
template <class R>
R* RecordOf(const CJobAction& action) {
  return dynamic_cast<R*>(action.GetRecord());
}

struct PutTakeCase {
  const char* name;
  int32_t actionId;
  // The configuration type picks the record and its component and is separate from the action id:
  // Sleep is action 10 with type 4.
  int32_t type;
  // Fills the record the dialog opens on.
  std::function<void(CParamRecord*)> fill;
  // Compared as a whole list, so an extra, missing or reordered call fails the case.
  std::vector<std::string> calls;  // puts, Configure, gets: in this order
  // Values the probe gives back in place of what was put. A property not listed here comes back as
  // it was put, as the user name does in the first case.
  std::vector<std::pair<std::string, std::string>> answers;
  // Checks the values taken back.
  std::function<void(CParamRecord*)> check;
};

// Wraps a function on a concrete record type so that cases with different record types fit in one
// table.
template <class R>
std::function<void(CParamRecord*)> On(std::function<void(R&)> f) {
  return [f](CParamRecord* r) {
    R* typed = dynamic_cast<R*>(r);
    // A failed ASSERT returns only from this lambda. It keeps the next line from using a null
    // pointer, but the calling test goes on.
    ASSERT_NE(typed, nullptr);
    f(*typed);
  };
}

void FillConn(CConnParams& c) {
  std::strcpy(c.address, "addr");
  std::strcpy(c.userName, "user");
  std::strcpy(c.password, "pw");
  std::strcpy(c.domain, "dom");
}

const std::vector<PutTakeCase>& PutTakeCases() {
  static const std::vector<PutTakeCase> cases = {
      {"DialupConnect", 1, 1, On<CRasParams>([](CRasParams& r) { FillConn(r); r.showDialog = 0; }),
       {"put Entry=addr", "put Username=user", "put Password=pw", "put Domain=dom", "put ShowDialog=0",
        "put EntryEditDlg=0", "Configure", "get Entry", "get Username", "get Password", "get Domain",
        "get ShowDialog"},
       {{"Entry", "isp2"}, {"Password", "secret"}, {"ShowDialog", "1"}, {"EntryEditDlg", "7"}},
       On<CRasParams>([](CRasParams& r) {
         // Entry, Password and ShowDialog were answered anew, while the user name and domain
         // return as put. The answer 7 for EntryEditDlg has no effect, since that property is put
         // but never fetched.
         EXPECT_STREQ(r.address, "isp2");
         EXPECT_STREQ(r.userName, "user");
         EXPECT_STREQ(r.password, "secret");
         EXPECT_STREQ(r.domain, "dom");
         EXPECT_EQ(r.showDialog, 1);
       })},
      {"DialupDisconnect", 2, 11, On<CRasParams>([](CRasParams& r) { FillConn(r); }),
       {"put Entry=addr", "put Username=user", "put Password=pw", "put Domain=dom", "put ShowDialog=1",
        "put EntryEditDlg=1", "Configure", "get Entry", "get Username", "get Password", "get Domain",
        "get ShowDialog"},
       {},
       On<CRasParams>([](CRasParams& r) { EXPECT_STREQ(r.address, "addr"); })},
      {"ExternalApplication", 5, 3,
       On<CAppExecParams>([](CAppExecParams& r) {
         (void)r.SetAppName("/bin/true");
         (void)r.SetCmdLine("-x");
         (void)r.SetCurrDir("/tmp");
       }),
       {"put AppName=/bin/true", "put CmdLine=-x", "put CurrDir=/tmp", "put Timeout=5000", "Configure",
        "get AppName", "get CmdLine", "get CurrDir", "get Timeout"},
       {{"CmdLine", "-y z"}, {"Timeout", "-1"}},
       On<CAppExecParams>([](CAppExecParams& r) {
         EXPECT_STREQ(r.cmdLine, "-y z");
         EXPECT_STREQ(r.appName, "/bin/true");
         // The record went in with its default of 5000, so -1 can only come from the answer and
         // shows that a negative timeout survives the way back.
         EXPECT_EQ(r.timeout, -1);
       })},
      {"Sleep", 10, 4, On<CSleepParams>([](CSleepParams& r) { r.timeout = 250; }),
       {"put Timeout=250", "Configure", "get Timeout"},
       {{"Timeout", "32767"}},
       On<CSleepParams>([](CSleepParams& r) { EXPECT_EQ(r.timeout, 32767); })},
      {"Beep", 31, 6, On<CBeepParams>([](CBeepParams& r) { r.frequency = 440; r.duration = 200; }),
       {"put Duration=200", "put Frequency=440", "Configure", "get Duration", "get Frequency"},
       {{"Frequency", "880"}},
       On<CBeepParams>([](CBeepParams& r) {
         EXPECT_EQ(r.frequency, 880);
         // Only the frequency was answered, so the duration must return as the 200 that was put.
         EXPECT_EQ(r.duration, 200);
       })},
      {"StartJob", 14, 9, On<CJobRefParams>([](CJobRefParams& r) { r.jobId = 1003; }),
       {"put JobId=1003", "Configure", "get JobId"},
       {{"JobId", "1007"}},
       On<CJobRefParams>([](CJobRefParams& r) { EXPECT_EQ(r.jobId, 1007); })},
      {"WriteLog", 16, 10, On<CLogTextParams>([](CLogTextParams& r) { std::strcpy(r.text, "hello"); }),
       {"put Text=hello", "Configure", "get Text"},
       {{"Text", "grüße"}},
       On<CLogTextParams>([](CLogTextParams& r) { EXPECT_STREQ(r.text, "grüße"); })},
      {"FTPTransport", 40, 14,
       On<CFTPTransportParams>([](CFTPTransportParams& r) {
         FillConn(r);
         std::strcpy(r.remoteDirectory, "/in");
       }),
       {"put Address=addr", "put UserName=user", "put Password=pw", "put RemoteDirectory=/in", "Configure",
        "get Address", "get UserName", "get Password", "get RemoteDirectory"},
       {{"Address", "ftp.example.net:2121"}, {"RemoteDirectory", "/out"}},
       On<CFTPTransportParams>([](CFTPTransportParams& r) {
         EXPECT_STREQ(r.address, "ftp.example.net:2121");
         EXPECT_STREQ(r.remoteDirectory, "/out");
         EXPECT_STREQ(r.password, "pw");
         // Domain is neither put nor fetched for this component. It survives because the edit
         // works on a copy of the old record and not on a fresh one.
         EXPECT_STREQ(r.domain, "dom");  // not the dialog's
       })},
      {"FileTransport", 45, 15,
       On<CFileTransportParams>([](CFileTransportParams& r) { std::strcpy(r.address, "/srv/box"); }),
       {"put Address=/srv/box", "put UserName=", "put Password=", "put RemoteDirectory=", "Configure",
        "get Address", "get UserName", "get Password", "get RemoteDirectory"},
       {{"UserName", "u"}},
       On<CFileTransportParams>([](CFileTransportParams& r) {
         EXPECT_STREQ(r.address, "/srv/box");
         // The other texts were empty when put, so this value can only have come from the answer.
         EXPECT_STREQ(r.userName, "u");
       })},
  };
  return cases;
}

TEST_F(ActionConfigTest, PutsInOrderAndTakesBackOnOk) {
  for (const PutTakeCase& c : PutTakeCases()) {
    SCOPED_TRACE(c.name);
    // Empties the log so that Calls() returns the lines of this case alone.
    test::WriteFile(log_, "");
    // Local to the iteration: an answer such as Password must not reach the next case, which
    // expects its own value back.
    std::vector<std::unique_ptr<ScopedEnv>> answers;
    for (const auto& [name, value] : c.answers)
      answers.push_back(std::make_unique<ScopedEnv>("KESTRUM_PROBE_GET_" + name, value));
    CJobAction action;
    action.actionId = c.actionId;
    // With both flags true this makes a default record and calls no component, which the exact
    // call list below confirms. The second Configure is the one that opens the dialog.
    ASSERT_EQ(action.Configure(c.type, true, true), 0);
    c.fill(action.GetRecord());
    // Kept only to compare addresses. It must not be dereferenced after the next Configure, which
    // replaces the record.
    CParamRecord* before = action.GetRecord();
    ASSERT_EQ(action.Configure(c.type, false, false), 0);
    EXPECT_EQ(Calls(), c.calls);
    ASSERT_NE(action.GetRecord(), nullptr);
    EXPECT_NE(action.GetRecord(), before) << "the record is replaced by the edited copy";
    EXPECT_EQ(action.GetRecord()->configType, c.type);
    c.check(action.GetRecord());
  }
}

// The action starts without a record, so the values put must be the defaults of a new one: 1000
// for the duration and 100 for the frequency. The probe gives both back unchanged.
TEST_F(ActionConfigTest, NewRecordOpensWithDefaultsAndIsKeptOnOk) {
  CJobAction action;
  action.actionId = 31;
  EXPECT_EQ(action.Configure(6, true, false), 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"put Duration=1000", "put Frequency=100", "Configure",
                                               "get Duration", "get Frequency"}));
  ASSERT_NE(RecordOf<CBeepParams>(action), nullptr);
  EXPECT_EQ(action.GetRecord()->configType, 6);
}

// S_FALSE from Configure means that the user cancelled. The answer 9 for Timeout is there to be
// noticed: it would show up in the record if values were taken back all the same.
TEST_F(ActionConfigTest, CancelTakesNothingBack) {
  Set("KESTRUM_PROBE_CONFIGURE", "S_FALSE");
  Answer("Timeout", "9");

  // A new record is dropped: the console must not add the action.
  CJobAction added;
  added.actionId = 31;
  // 1 tells the caller that the action has no record. The cancelled edit below answers 0 instead,
  // because its action still has a usable one.
  EXPECT_EQ(added.Configure(6, true, false), 1);
  EXPECT_EQ(added.GetRecord(), nullptr);

  // An existing record stays as it was.
  CJobAction edited(10, std::make_unique<CSleepParams>());
  RecordOf<CSleepParams>(edited)->timeout = 4000;
  CParamRecord* before = edited.GetRecord();
  // Drops the calls made for the first action, so that the list checked at the end covers the edit
  // only.
  test::WriteFile(log_, "");
  EXPECT_EQ(edited.Configure(4, false, false), 0);
  EXPECT_EQ(edited.GetRecord(), before);
  EXPECT_EQ(RecordOf<CSleepParams>(edited)->timeout, 4000);
  EXPECT_EQ(edited.GetRecord()->configType, 4);
  // The list ends with Configure: after a cancel not even one get may follow.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"put Timeout=4000", "Configure"}));
}

// A failure after some values were taken back must not leave a record with
// the new address and the old password.
TEST_F(ActionConfigTest, FailurePartWayLeavesTheRecordUnchanged) {
  Answer("Address", "new.example.net");
  Answer("UserName", "newuser");
  // The component's properties are fetched in the order address, user name, password, so this
  // failure comes after two new values were already read.
  Set("KESTRUM_PROBE_FAIL", "get Password");
  auto record = std::make_unique<CFTPTransportParams>();
  std::strcpy(record->address, "old.example.net");
  std::strcpy(record->password, "oldpw");
  CJobAction action(40, std::move(record));
  CParamRecord* before = action.GetRecord();
  try {
    (void)action.Configure(14, false, false);
    FAIL() << "no error";
  } catch (const ComponentError& e) {
    // The component's own error code must reach the caller, and the message must name the action,
    // the failing call and the text the component gave.
    EXPECT_EQ(e.hr(), E_FAIL);
    const std::string msg = e.what();
    EXPECT_NE(msg.find("\"FTP Transport\""), std::string::npos) << msg;
    EXPECT_NE(msg.find("voFTPTransportDlg's get Password failed"), std::string::npos) << msg;
    EXPECT_NE(msg.find("the probe was told to fail get Password"), std::string::npos) << msg;
  }
  EXPECT_EQ(action.GetRecord(), before);
  EXPECT_STREQ(RecordOf<CFTPTransportParams>(action)->address, "old.example.net");
  // Still the default, although "newuser" had been read before the failure.
  EXPECT_STREQ(RecordOf<CFTPTransportParams>(action)->userName, "");
}

TEST_F(ActionConfigTest, FailingCallsThrowAndChangeNothing) {
  // One failure for each stage: while values are put, while the dialog is open and while values
  // are taken back. Each must leave a new action without a record and an existing record as it
  // was.
  struct Case {
    const char* fail;
    const char* configure;
    const char* expect;
  } cases[] = {
      {"put Text", "", "voLogTextDlg's put Text failed"},
      {"", "E_FAIL", "voLogTextDlg's Configure failed (E_FAIL: the dialog could not be built)"},
      {"get Text", "", "voLogTextDlg's get Text failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    ScopedEnv fail("KESTRUM_PROBE_FAIL", c.fail);
    ScopedEnv configure("KESTRUM_PROBE_CONFIGURE", c.configure);
    // Differs from "kept", so a value taken back in spite of the failure would be seen.
    ScopedEnv text("KESTRUM_PROBE_GET_Text", "changed");
    // On a new record the action is left without one, as before.
    CJobAction added;
    added.actionId = 16;
    EXPECT_THROW((void)added.Configure(10, true, false), ComponentError);
    EXPECT_EQ(added.GetRecord(), nullptr);

    CJobAction edited(16, std::make_unique<CLogTextParams>());
    std::strcpy(RecordOf<CLogTextParams>(edited)->text, "kept");
    try {
      (void)edited.Configure(10, false, false);
      // Unlike FAIL, this records the failure without leaving the test, so the remaining cases
      // still run.
      ADD_FAILURE() << "no error";
    } catch (const ComponentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
    EXPECT_STREQ(RecordOf<CLogTextParams>(edited)->text, "kept");
  }
}

TEST_F(UnregisteredConfigTest, UnregisteredComponentIsAClearErrorAndAddsNoRecord) {
  CJobAction action;
  action.actionId = 31;
  try {
    (void)action.Configure(6, true, false);
    FAIL() << "no error";
  } catch (const ComponentError& e) {
    // The caller gets the COM code for an unregistered class, and the text must name both the
    // action and the class id, so that a user can tell which component to install.
    EXPECT_EQ(e.hr(), REGDB_E_CLASSNOTREG);
    const std::string msg = e.what();
    EXPECT_NE(msg.find("\"Beep\" cannot be configured"), std::string::npos) << msg;
    EXPECT_NE(msg.find("voBeep {296A9480-7283-11D3-9179-0004AC780A2A}"), std::string::npos) << msg;
    EXPECT_NE(msg.find("not registered"), std::string::npos) << msg;
  }
  EXPECT_EQ(action.GetRecord(), nullptr);
}

// Loading a job makes the empty record without any component, so a job
// set opens on a machine where the settings components are missing.
TEST_F(UnregisteredConfigTest, RecordOnlyNeedsNoComponent) {
  CJobAction action;
  action.actionId = 40;
  // The last argument asks for the record alone. It succeeds here although no component is
  // registered, and the record has its type and default values.
  EXPECT_EQ(action.Configure(14, true, true), 0);
  auto* ftp = RecordOf<CFTPTransportParams>(action);
  ASSERT_NE(ftp, nullptr);
  EXPECT_EQ(ftp->configType, 14);
  EXPECT_STREQ(ftp->address, "");
  EXPECT_FALSE(test::Exists(log_));
}

TEST_F(ActionConfigTest, SixteenBitValuesPassAndComeBackSignExtended) {
  struct Case {
    int32_t stored;
    // Null leaves the probe without an answer, so the stored value itself makes the trip there and
    // back. The limits 32767 and -32768 must both survive it.
    const char* answered;  // what the component gives back
    // Values from 32768 up lose 65536 when read as signed 16 bits: 32768 - 65536 gives -32768.
    int32_t expected;
  } cases[] = {
      {32767, nullptr, 32767},
      {-32768, nullptr, -32768},
      {0, "-1", -1},
      {100, "65535", -1},  // the component holds 16 bits: 0xFFFF is -1
      {100, "32768", -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    std::unique_ptr<ScopedEnv> answer;
    if (c.answered) answer = std::make_unique<ScopedEnv>("KESTRUM_PROBE_GET_Timeout", c.answered);
    CJobAction action(10, std::make_unique<CSleepParams>());
    RecordOf<CSleepParams>(action)->timeout = c.stored;
    ASSERT_EQ(action.Configure(4, false, false), 0);
    EXPECT_EQ(RecordOf<CSleepParams>(action)->timeout, c.expected);
  }
}

// A stored value the 16-bit property cannot hold would come back as another
// number: it is refused before the dialog opens.
TEST_F(ActionConfigTest, ValueOutsideSixteenBitsIsRefused) {
  // 32768 and -32769 are the first values outside the range at either end. 100000 cut to 16 bits
  // would come back as -31072, a different job id.
  for (int32_t stored : {32768, -32769, 100000}) {
    SCOPED_TRACE(stored);
    test::WriteFile(log_, "");
    CJobAction action(14, std::make_unique<CJobRefParams>());
    RecordOf<CJobRefParams>(action)->jobId = stored;
    try {
      (void)action.Configure(9, false, false);
      ADD_FAILURE() << "no error";
    } catch (const ComponentError& e) {
      EXPECT_NE(std::string(e.what()).find("JobId " + std::to_string(stored) + " does not fit"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(RecordOf<CJobRefParams>(action)->jobId, stored);
    // Only the opening of the dialog is ruled out here; the check does not mind other calls in the
    // log.
    for (const std::string& call : Calls()) EXPECT_NE(call, "Configure");
  }
}

// A text that does not fit its field is refused, never cut: a cut password
// would fail later without saying why.
TEST_F(ActionConfigTest, TextsTakenBackMustFitTheirFields) {
  // The password field holds 29 bytes and a terminating zero. The limit counts bytes, not
  // characters: "é" takes two in UTF-8, so 27 + 2 fits and 28 + 2 does not.
  struct Case {
    std::string password;
    bool fits;
  } cases[] = {
      {std::string(29, 'p'), true},
      {std::string(30, 'p'), false},
      {std::string(27, 'p') + "é", true},    // 29 bytes
      {std::string(28, 'p') + "é", false},   // 30 bytes: a cut would split the character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password.size());
    ScopedEnv answer("KESTRUM_PROBE_GET_Password", c.password);
    CJobAction action(1, std::make_unique<CRasParams>());
    // The old text shows whether a refused password has changed the record.
    std::strcpy(RecordOf<CRasParams>(action)->password, "old");
    if (c.fits) {
      ASSERT_EQ(action.Configure(1, false, false), 0);
      EXPECT_EQ(std::string(RecordOf<CRasParams>(action)->password), c.password);
      continue;
    }
    try {
      (void)action.Configure(1, false, false);
      ADD_FAILURE() << "no error";
    } catch (const ComponentError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("Password that voRasConn gave back is 30 bytes long; at most 29 bytes fit"),
                std::string::npos)
          << msg;
      // The message states the length and the limit only, because error texts may be displayed or
      // logged.
      EXPECT_EQ(msg.find(c.password), std::string::npos) << "the password is never shown";
    }
    EXPECT_STREQ(RecordOf<CRasParams>(action)->password, "old");
  }
}

// The job has two actions of different types, so the test shows that the index picks the right
// record and component. Indexes start at 0: ReconfigureAction(1) edits the second action.
TEST_F(ActionConfigTest, ReconfigureActionEditsTheRecordOfItsConfigurationType) {
  CJob job;
  auto first = std::make_unique<CJobAction>();
  first->actionId = 10;
  // Both records are made without a component, so the log is still untouched when the first real
  // edit begins.
  ASSERT_EQ(first->Configure(4, true, true), 0);
  ASSERT_TRUE(job.AddAction(std::move(first)).ok());
  auto second = std::make_unique<CJobAction>();
  second->actionId = 16;
  ASSERT_EQ(second->Configure(10, true, true), 0);
  ASSERT_TRUE(job.AddAction(std::move(second)).ok());

  Answer("Text", "edited");
  ASSERT_TRUE(job.ReconfigureAction(1).ok());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"put Text=", "Configure", "get Text"}));
  EXPECT_STREQ(RecordOf<CLogTextParams>(*job.GetActionAt(1))->text, "edited");
  // The neighbouring action keeps its default timeout.
  EXPECT_EQ(RecordOf<CSleepParams>(*job.GetActionAt(0))->timeout, 1000);

  // Out of range: nothing is shown or changed.
  test::WriteFile(log_, "");
  // With two actions, 2 is the first index past the end. An index outside the list is answered
  // with ok and does nothing, so callers get no error for it.
  EXPECT_TRUE(job.ReconfigureAction(2).ok());
  EXPECT_TRUE(job.ReconfigureAction(-1).ok());
  EXPECT_TRUE(Calls().empty());

  // Cancel keeps the record; a failure leaves it as it was.
  {
    // The block limits the cancel to this one call; the next block needs the dialog to succeed so
    // that the failure comes at the get.
    ScopedEnv cancel("KESTRUM_PROBE_CONFIGURE", "S_FALSE");
    ASSERT_TRUE(job.ReconfigureAction(1).ok());
  }
  {
    ScopedEnv fail("KESTRUM_PROBE_FAIL", "get Text");
    ScopedEnv other("KESTRUM_PROBE_GET_Text", "lost");
    // A component failure passes through the job as an exception and is not turned into a Status,
    // so callers have to handle both.
    EXPECT_THROW((void)job.ReconfigureAction(1), ComponentError);
  }
  EXPECT_STREQ(RecordOf<CLogTextParams>(*job.GetActionAt(1))->text, "edited");
  EXPECT_EQ(job.GetActionAt(1)->GetRecord()->configType, 10);
}

}  // namespace
}  // namespace kestrum
