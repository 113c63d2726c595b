// The "Execute" and "Sleep" dialogs with real widgets (Xvfb).
#include "components/VoExec/api/ivo_app_exec.h"
#include "components/VoExec/api/ivo_sleep.h"
#include "dialog_test.h"

namespace kestrum::test {
namespace {

class ExecDialogTest : public DialogTest {
 protected:
  ComPtr<IvoAppExec> NewAppExec() { return New<IvoAppExec>(CLSID_voAppExec, IID_IvoAppExec); }
  ComPtr<IvoSleep> NewSleep() { return New<IvoSleep>(CLSID_voSleep, IID_IvoSleep); }
};

TEST_F(ExecDialogTest, ExecuteShowsAndStoresEveryField) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto exec = NewAppExec();
  PutText(exec.get(), &IvoAppExec::put_AppName, "/bin/true");
  ModalDriver driver;
  std::string title, shownApp, shownTimeout;
  // Starts as the opposite of what is expected, so the check below fails if the dialog step never
  // runs.
  bool shownInfinite = true;
  // Configure is modal and returns when its dialog closes, so the step that works the dialog has
  // to be queued beforehand. It runs inside Configure, and what it saw is checked afterwards.
  driver.Then([&](wxDialog* d) {
    title = d->GetTitle().utf8_string();
    shownApp = GetText(d, 201);
    shownTimeout = GetText(d, 205);
    shownInfinite = IsChecked(d, 204);
    // Control 201 feeds AppName, 202 CmdLine, 203 CurrDir and 205 Timeout.
    SetText(d, 201, "/usr/bin/rsync");
    SetText(d, 202, "-a /srv/a /srv/b");
    SetText(d, 203, "/srv");
    SetText(d, 205, "12000");
    PressButton(d, wxID_OK);
  });
  EXPECT_EQ(exec->Configure(), S_OK);
  EXPECT_EQ(title, "Execute");
  EXPECT_EQ(shownApp, "/bin/true");
  // No test code set a timeout, so 5000 is what a new object starts with.
  EXPECT_EQ(shownTimeout, "5000");
  EXPECT_FALSE(shownInfinite);
  EXPECT_EQ(Text(exec.get(), &IvoAppExec::get_AppName), "/usr/bin/rsync");
  EXPECT_EQ(Text(exec.get(), &IvoAppExec::get_CmdLine), "-a /srv/a /srv/b");
  EXPECT_EQ(Text(exec.get(), &IvoAppExec::get_CurrDir), "/srv");
  EXPECT_EQ(Number(exec.get(), &IvoAppExec::get_Timeout), 12000);
}

// The check box stores -1 whatever the edit holds (even text a timeout
// would refuse); a Timeout of -1 shows the box checked and the edit empty.
TEST_F(ExecDialogTest, WaitingForEverIsTheCheckBox) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto exec = NewAppExec();
  ModalDriver driver;
  driver.Then([](wxDialog* d) {
    SetChecked(d, 204, true);
    SetText(d, 205, "99999");
    PressButton(d, wxID_OK);
  });
  // The marker tells an edit that is really empty from a step that never ran.
  std::string shownTimeout = "unset";
  bool shownInfinite = false;
  // Serves the second Configure call: queued steps are used up in order, one for each dialog that
  // opens.
  driver.Then([&](wxDialog* d) {
    shownInfinite = IsChecked(d, 204);
    shownTimeout = GetText(d, 205);
    PressButton(d, wxID_CANCEL);
  });
  EXPECT_EQ(exec->Configure(), S_OK);
  EXPECT_EQ(Number(exec.get(), &IvoAppExec::get_Timeout), -1);
  EXPECT_EQ(exec->Configure(), S_FALSE);
  EXPECT_TRUE(shownInfinite);
  EXPECT_EQ(shownTimeout, "");
  EXPECT_EQ(Number(exec.get(), &IvoAppExec::get_Timeout), -1);
}

// Timeouts that would wrap in 16 bits or wait for ever by accident are
// refused with a message; the dialog stays open and stores nothing.
TEST_F(ExecDialogTest, TimeoutsOutOfRangeAreRefused) {
  KESTRUM_REQUIRE_TOOLKIT();
  // Cut to 16 bits, 32768 would become -32768 and 100000 would become -31072; -1 would be stored
  // as waiting for ever.
  for (const char* typed : {"-1", "-5", "32768", "100000"}) {
    SCOPED_TRACE(typed);
    auto exec = NewAppExec();
    auto sleep = NewSleep();
    ModalDriver driver;
    bool execOpen = false, sleepOpen = false;
    driver.Then([&](wxDialog* d) {
      SetText(d, 201, "/bin/changed");
      SetText(d, 205, typed);
      // Pressing OK brings up the refusal's message box, which the next queued step answers before
      // this call returns. The dialog must then still be modal, and Cancel is what closes it.
      PressButton(d, wxID_OK);
      execOpen = d->IsModal();
      PressButton(d, wxID_CANCEL);
    });
    // Belongs between the two dialog steps, because the box opens while the first dialog's step is
    // still running.
    driver.ThenMessageBox();
    driver.Then([&](wxDialog* d) {
      SetText(d, 205, typed);
      PressButton(d, wxID_OK);
      sleepOpen = d->IsModal();
      PressButton(d, wxID_CANCEL);
    });
    driver.ThenMessageBox();
    EXPECT_EQ(exec->Configure(), S_FALSE);
    EXPECT_EQ(sleep->Configure(), S_FALSE);
    EXPECT_TRUE(execOpen);
    EXPECT_TRUE(sleepOpen);
    EXPECT_EQ(driver.messages(), (std::vector<std::string>{"Validation Error: Timeout must be in 0 - 32767 range",
                                                           "Validation Error: Timeout must be in 0 - 32767 range"}));
    EXPECT_EQ(Number(exec.get(), &IvoAppExec::get_Timeout), 5000);
    // The new AppName was valid by itself, but it is not stored either: a refused timeout holds
    // back every field.
    EXPECT_EQ(Text(exec.get(), &IvoAppExec::get_AppName), "");
    EXPECT_EQ(Number(sleep.get(), &IvoSleep::get_Timeout), 1000);
  }
}

TEST_F(ExecDialogTest, SleepStoresItsTimeout) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto sleep = NewSleep();
  ModalDriver driver;
  std::string title, shown;
  driver.Then([&](wxDialog* d) {
    title = d->GetTitle().utf8_string();
    shown = GetText(d, 205);
    // 0 is the lower end of the accepted range and differs from the 1000 shown, so reading 0 back
    // proves that it was stored.
    SetText(d, 205, "0");
    PressButton(d, wxID_OK);
  });
  EXPECT_EQ(sleep->Configure(), S_OK);
  EXPECT_EQ(title, "Sleep");
  EXPECT_EQ(shown, "1000");
  EXPECT_EQ(Number(sleep.get(), &IvoSleep::get_Timeout), 0);
}

}  // namespace
}  // namespace kestrum::test
