// Vcomndlg's windows with real widgets (Xvfb): the login dialog, the wait
// window and the file dialog.
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <thread>

#include "gui_support/toolkit.h"
#include "support/test_files.h"
#include "vcomndlg_test.h"

namespace kestrum::test {
namespace {

using VcomndlgDialogTest = VcomndlgTest;

// Starts from -1, which is neither of the expected answers, so a getter that succeeds without
// writing its result still fails the caller's comparison.
int32_t Valid(IvoLogin* login) {
  int32_t v = -1;
  EXPECT_EQ(login->get_Valid(&v), S_OK);
  return v;
}

// Closes the dialog with OK twice. Both times Login answers S_OK, but Valid becomes 1 for the
// password "s3cret" and 0 for an empty one, so callers cannot go by the return value alone.
TEST_F(VcomndlgDialogTest, LoginShowsTheProfileAndOkDecidesValid) {
  KESTRUM_REQUIRE_TOOLKIT();
  std::string profile = dir_.File("app.ini");
  WriteFile(profile, "[SQLCA]\nDatabase=orders\nUserId=jo\n");
  struct Case {
    const char* password;
    HRESULT answer;
    int32_t valid;
  };
  for (const Case& c : {Case{"s3cret", S_OK, 1}, Case{"", S_OK, 0}}) {
    SCOPED_TRACE(c.password);
    auto login = NewLogin();
    // The profile holds no password, so the "old" seen in the dialog can only come from this
    // property.
    PutText(login.get(), &IvoLogin::put_Password, "old");
    ModalDriver driver;
    std::string title, user, password, database;
    bool masked = false;
    // Login does not return until its dialog is closed, so the step is queued beforehand and runs
    // inside the call. It stores what it sees in locals, which are compared once Login is back.
    driver.Then([&](wxDialog* d) {
      title = d->GetTitle().utf8_string();
      // Read before the edits below, so these are the values the dialog opened with.
      user = GetText(d, 201);
      password = GetText(d, 202);
      database = GetText(d, 203);
      masked = d->FindWindow(202)->HasFlag(wxTE_PASSWORD);
      SetText(d, 202, c.password);
      SetText(d, 203, "archive");
      PressButton(d, wxID_OK);
    });
    EXPECT_EQ(login->Login(profile.data()), c.answer);
    EXPECT_EQ(title, "Login");
    EXPECT_EQ(user, "jo");
    EXPECT_EQ(password, "old");
    EXPECT_EQ(database, "orders");
    EXPECT_TRUE(masked);
    EXPECT_EQ(Valid(login.get()), c.valid);
    // The object takes over what was typed: the new password replaces "old", and "archive"
    // replaces the profile's "orders".
    EXPECT_EQ(Text(login.get(), &IvoLogin::get_Password), c.password);
    EXPECT_EQ(Text(login.get(), &IvoLogin::get_Database), "archive");
  }
}

// A cancelled login leaves user id and database as the profile set them,
// the password as it was, and Valid 0 although the last login was valid.
TEST_F(VcomndlgDialogTest, ACancelledLoginIsNotValid) {
  KESTRUM_REQUIRE_TOOLKIT();
  std::string profile = dir_.File("app.ini");
  WriteFile(profile, "[SQLCA]\nDatabase=orders\nUserId=jo\n");
  auto login = NewLogin();
  ModalDriver driver;
  // The first login succeeds, which gives Valid the 1 that the cancelled second one has to take
  // back.
  driver.Then([](wxDialog* d) {
    SetText(d, 202, "pw");
    PressButton(d, wxID_OK);
  });
  driver.Then([](wxDialog* d) {
    SetText(d, 201, "someone else");
    SetText(d, 202, "typed");
    PressButton(d, wxID_CANCEL);
  });
  ASSERT_EQ(login->Login(profile.data()), S_OK);
  ASSERT_EQ(Valid(login.get()), 1);
  // After the cancel the user id must be "jo" from the profile again: neither this value nor the
  // "someone else" typed into the dialog may survive. The password, which no profile sets, stays
  // "pw" from the first login.
  PutText(login.get(), &IvoLogin::put_Username, "changed meanwhile");
  EXPECT_EQ(login->Login(profile.data()), S_FALSE);
  EXPECT_EQ(Valid(login.get()), 0);
  EXPECT_EQ(Text(login.get(), &IvoLogin::get_Username), "jo");
  EXPECT_EQ(Text(login.get(), &IvoLogin::get_Password), "pw");
}

// One step presses OK twice on the same dialog: 30 bytes are refused with a message, 29 are
// accepted. Together they pin the limit from both sides.
TEST_F(VcomndlgDialogTest, ALoginValueLongerThanItsFieldIsRefused) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto login = NewLogin();
  ModalDriver driver;
  bool stillOpen = false;
  driver.Then([&](wxDialog* d) {
    SetText(d, 201, "jo");
    SetText(d, 202, std::string(30, 'p'));
    PressButton(d, wxID_OK);
    // Taken between the two presses, since after the second one the dialog has ended and could no
    // longer show that the refusal left it open.
    stillOpen = d->IsModal();
    SetText(d, 202, std::string(29, 'p'));
    PressButton(d, wxID_OK);
  });
  // Deals with the message box that the first OK brings up while the step above is still running.
  driver.ThenMessageBox();
  std::string none;
  EXPECT_EQ(login->Login(none.data()), S_OK);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(driver.messages().size(), 1u);
  EXPECT_EQ(driver.messages()[0],
            "Validation Error: The password is too long: it may hold at most 29 bytes, this one holds 30. Enter a "
            "shorter one.");
  EXPECT_EQ(Text(login.get(), &IvoLogin::get_Password), std::string(29, 'p'));
  EXPECT_EQ(Valid(login.get()), 1);
}

// Finds the wait windows by title among all top-level windows. wxWidgets destroys such windows
// with a delay, so one that is already on its way out can still be in the list and is not counted.
std::vector<wxTopLevelWindow*> WaitWindows() {
  std::vector<wxTopLevelWindow*> found;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(w);
    if (top && top->GetTitle() == "Wait" && top->IsShown() && !top->IsBeingDeleted()) found.push_back(top);
  }
  return found;
}

// Answers "(none)" both when the text is hidden and when no static text has id 205, which keeps
// either case apart from a visible but empty label.
std::string ShownMessage(wxTopLevelWindow* window) {
  auto* text = dynamic_cast<wxStaticText*>(window->FindWindow(205));
  return text && text->IsShown() ? text->GetLabel().utf8_string() : "(none)";
}

TEST_F(VcomndlgDialogTest, TheWaitWindowShowsItsMessageOnceAndGoes) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto wait = NewWait();
  PutText(wait.get(), &IvoWait::put_Message, "Stopping active jobs. It may take 30 seconds");
  EXPECT_EQ(wait->Show(), S_OK);
  // An assertion that ends the test, because the next line indexes the first window found.
  ASSERT_EQ(WaitWindows().size(), 1u);
  EXPECT_EQ(ShownMessage(WaitWindows()[0]), "Stopping active jobs. It may take 30 seconds");
  // Shown again: the one window shows the new message, and Hide removes it.
  PutText(wait.get(), &IvoWait::put_Message, "Still running");
  EXPECT_EQ(wait->Show(), S_OK);
  ASSERT_EQ(WaitWindows().size(), 1u);
  EXPECT_EQ(ShownMessage(WaitWindows()[0]), "Still running");
  EXPECT_EQ(wait->Hide(), S_OK);
  EXPECT_TRUE(WaitWindows().empty());
  // Hiding again with no window left is not an error.
  EXPECT_EQ(wait->Hide(), S_OK);

  // No message: only "Please wait...". Released while shown: the window goes.
  auto other = NewWait();
  EXPECT_EQ(other->Show(), S_OK);
  ASSERT_EQ(WaitWindows().size(), 1u);
  EXPECT_EQ(ShownMessage(WaitWindows()[0]), "(none)");
  // Drops the test's reference without calling Hide first, so the window has to be removed by the
  // object's own release.
  other.Reset();
  EXPECT_TRUE(WaitWindows().empty());
}

// The file dialog's answer split into folder and name; a later cancel
// empties all three.
TEST_F(VcomndlgDialogTest, TheFileDialogSplitsTheChosenPathAndACancelEmptiesIt) {
  KESTRUM_REQUIRE_TOOLKIT();
  WriteFile(dir_.File("job set.kst"), "x");
  auto files = NewFileDialog();
  PutText(files.get(), &IvoFileDialog::put_InitialDirectory, dir_.path());
  // The closing bar must not reach the chooser: the wildcard read back below is this text without
  // it.
  PutText(files.get(), &IvoFileDialog::put_Filter, "Job sets|*.kst|All files|*|");
  ModalDriver driver;
  std::string title, wildcard;
  bool open = false;
  driver.Then([&](wxDialog* d) {
    auto* chooser = dynamic_cast<wxFileDialog*>(d);
    ASSERT_NE(chooser, nullptr);
    title = chooser->GetMessage().utf8_string();  // the chooser's caption
    wildcard = chooser->GetWildcard().utf8_string();
    open = chooser->HasFlag(wxFD_OPEN);
    // Stands in for the user's click on a file; ending the dialog with wxID_OK then makes Show
    // take this path.
    chooser->SetPath(wxString::FromUTF8(dir_.File("job set.kst")));
    chooser->EndModal(wxID_OK);
  });
  driver.Then([](wxDialog* d) { d->EndModal(wxID_CANCEL); });
  EXPECT_EQ(files->Show(1), S_OK);
  EXPECT_EQ(title, "File");
  EXPECT_EQ(wildcard, "Job sets|*.kst|All files|*");
  EXPECT_TRUE(open);
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_File), dir_.File("job set.kst"));
  // The folder keeps its closing slash, so FilePath and FileName put together give File again.
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_FilePath), dir_.path() + "/");
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_FileName), "job set.kst");
  // A cancel answers S_OK here, unlike Login with its S_FALSE; a caller recognises it by the empty
  // File.
  EXPECT_EQ(files->Show(0), S_OK);
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_File), "");
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_FilePath), "");
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_FileName), "");
}

}  // namespace
}  // namespace kestrum::test
