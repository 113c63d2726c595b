/*
 * Drives the job number, log text and transport dialogs with scripted answers. Each test queues
 * its steps on a ModalDriver, calls Configure, which runs them against the open dialog, and then
 * reads the properties back. OK must answer S_OK and store the edits, while Cancel must answer
 * S_FALSE and keep the earlier values. Texts over a field's byte limit must bring up a message and
 * leave the dialog open.
 */
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "components/VoConfig/dialog_ids.h"
#include "gui_support/toolkit.h"
#include "voconfig_test.h"

namespace kestrum::test {
namespace {

// A missing control, or one that is no spin control, fails the assertion and ends only this
// helper; the script that called it goes on with its next step.
void SetSpin(wxDialog* dialog, int id, int value) {
  auto* spin = dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(id));
  ASSERT_NE(spin, nullptr);
  spin->SetValue(value);
}

TEST_F(VoConfigTest, JobNumberDialogShowsTheIdAndGivesBackTheChosenOne) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto job = NewJobNumber();
  ASSERT_EQ(job->put_JobId(1003), S_OK);
  {
    // Each Configure call has a driver of its own in its own block, so no step or message is
    // carried over from one dialog to the next.
    ModalDriver driver;
    driver.Then([](wxDialog* d) {
      auto* spin = dynamic_cast<wxSpinCtrl*>(d->FindWindow(kIdJobNumber));
      ASSERT_NE(spin, nullptr);
      EXPECT_EQ(spin->GetValue(), 1003);
      spin->SetValue(1007);
      PressButton(d, wxID_OK);
    });
    EXPECT_EQ(job->Configure(), S_OK);
  }
  int16_t id = 0;
  EXPECT_EQ(job->get_JobId(&id), S_OK);
  EXPECT_EQ(id, 1007);
  {
    ModalDriver driver;
    driver.Then([](wxDialog* d) {
      // 2000 differs from both 1003 and 1007, so reading 1007 at the end shows that Cancel dropped
      // this edit and kept the one from the first round.
      SetSpin(d, kIdJobNumber, 2000);
      PressButton(d, wxID_CANCEL);
    });
    EXPECT_EQ(job->Configure(), S_FALSE);
  }
  EXPECT_EQ(job->get_JobId(&id), S_OK);
  EXPECT_EQ(id, 1007);
}

TEST_F(VoConfigTest, LogTextDialogEditsTheText) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto log = NewLogText();
  BString start = BString::FromUtf8("nightly run");
  ASSERT_EQ(log->put_Text(start.get()), S_OK);
  {
    ModalDriver driver;
    driver.Then([](wxDialog* d) {
      EXPECT_EQ(GetText(d, kIdLogText), "nightly run");
      // The ü and the ß take two bytes each in UTF-8, so the comparison below also covers letters
      // outside ASCII on their way through the dialog and the BSTR.
      SetText(d, kIdLogText, "Grüße from the night run");
      PressButton(d, wxID_OK);
    });
    EXPECT_EQ(log->Configure(), S_OK);
  }
  BString text;
  EXPECT_EQ(log->get_Text(text.Receive()), S_OK);
  EXPECT_EQ(text.Utf8(), "Grüße from the night run");
  {
    ModalDriver driver;
    driver.Then([](wxDialog* d) {
      SetText(d, kIdLogText, "dropped");
      PressButton(d, wxID_CANCEL);
    });
    EXPECT_EQ(log->Configure(), S_FALSE);
  }
  EXPECT_EQ(log->get_Text(text.Receive()), S_OK);
  EXPECT_EQ(text.Utf8(), "Grüße from the night run");
}

TEST_F(VoConfigTest, TransportDialogsEditTheFourSettingsWithThePasswordMasked) {
  KESTRUM_REQUIRE_TOOLKIT();
  // Both transports are reached through IvoTransportDlg, so one loop body serves them; the
  // expected title is what tells the two dialogs apart.
  struct Case {
    const char* title;
    ComPtr<IvoTransportDlg> dlg;
  } cases[] = {{"FTP Transport Settings", NewFtpTransport()}, {"File Transport Settings", NewFileTransport()}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.title);
    IvoTransportDlg* t = c.dlg.get();
    BString user = BString::FromUtf8("old user");
    ASSERT_EQ(t->put_UserName(user.get()), S_OK);
    {
      ModalDriver driver;
      driver.Then([&](wxDialog* d) {
        EXPECT_EQ(d->GetTitle().utf8_string(), c.title);
        EXPECT_EQ(GetText(d, kIdUserName), "old user");
        auto* pw = dynamic_cast<wxTextCtrl*>(d->FindWindow(kIdPassword));
        ASSERT_NE(pw, nullptr);
        // The masking is checked by the control's style flag, because the text of a wxTE_PASSWORD
        // control can still be read from code.
        EXPECT_TRUE(pw->HasFlag(wxTE_PASSWORD));
        SetText(d, kIdAddress, "mail.example.net");
        SetText(d, kIdUserName, "kestrum");
        SetText(d, kIdPassword, "s3cret");
        SetText(d, kIdRemoteDirectory, "/in/1001");
        PressButton(d, wxID_OK);
      });
      EXPECT_EQ(t->Configure(), S_OK);
    }
    EXPECT_EQ(TextOf(t, &IvoTransportDlg::get_Address), "mail.example.net");
    EXPECT_EQ(TextOf(t, &IvoTransportDlg::get_UserName), "kestrum");
    EXPECT_EQ(TextOf(t, &IvoTransportDlg::get_Password), "s3cret");
    EXPECT_EQ(TextOf(t, &IvoTransportDlg::get_RemoteDirectory), "/in/1001");
    {
      ModalDriver driver;
      driver.Then([](wxDialog* d) {
        SetText(d, kIdPassword, "other");
        PressButton(d, wxID_CANCEL);
      });
      EXPECT_EQ(t->Configure(), S_FALSE);
    }
    EXPECT_EQ(TextOf(t, &IvoTransportDlg::get_Password), "s3cret");
  }
}

// A text longer than its field is refused with a message and the dialog
// stays open for the user to shorten it; nothing is cut in silence.
TEST_F(VoConfigTest, TooLongTextsAreRefusedAndTheDialogStaysOpen) {
  KESTRUM_REQUIRE_TOOLKIT();
  // Each row pairs a text one byte over the limit with one that fills it exactly. For the remote
  // directory the slash counts too: 1 + 127 = 128 bytes is refused and 1 + 126 = 127 fits. The row
  // with the accented letter fits at 27 + 2 = 29 bytes, which proves that bytes are counted and
  // not letters.
  struct Case {
    int control;
    std::string tooLong;
    std::string fits;
    const char* message;
  } cases[] = {
      {kIdPassword, std::string(30, 'p'), std::string(29, 'p'),
       "The password is too long: it takes 30 bytes, and at most 29 fit."},
      // 28 letters and a two-byte one: 30 bytes in 29 letters.
      {kIdPassword, std::string(28, 'p') + "é", std::string(27, 'p') + "é",
       "The password is too long: it takes 30 bytes, and at most 29 fit. Letters outside A to Z"},
      {kIdRemoteDirectory, "/" + std::string(127, 'd'), "/" + std::string(126, 'd'),
       "The remote directory is too long: it takes 128 bytes, and at most 127 fit."},
      {kIdUserName, std::string(30, 'u'), std::string(29, 'u'), "The user name is too long"},
      {kIdAddress, std::string(255, 'a'), std::string(254, 'a'), "The server is too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new object for each row keeps the text accepted in one row out of the next.
    auto ftp = NewFtpTransport();
    ModalDriver driver;
    bool stayedOpen = false;
    driver.Then([&](wxDialog* d) {
      SetText(d, c.control, c.tooLong);
      PressButton(d, wxID_OK);
      // This must be read between the two presses of OK: the first is refused, and the second,
      // with the fitting text, closes the dialog.
      stayedOpen = d->IsModal();
      SetText(d, c.control, c.fits);
      PressButton(d, wxID_OK);
    });
    // The message box is queued as a second step before Configure starts; pending() at 0
    // afterwards shows that both steps were used.
    driver.ThenMessageBox();
    EXPECT_EQ(ftp->Configure(), S_OK);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(driver.messages().size(), 1u);
    // The rows hold a part of the message, some only its opening words, so it is searched for and
    // not compared as a whole.
    EXPECT_NE(driver.messages()[0].find(c.message), std::string::npos) << driver.messages()[0];
    EXPECT_EQ(driver.messages()[0].find(c.tooLong), std::string::npos) << "the text itself is never shown";
    EXPECT_EQ(driver.pending(), 0u);
  }

  auto log = NewLogText();
  ModalDriver driver;
  driver.Then([](wxDialog* d) {
    // 120 bytes is one more than the log text takes. Cancel after the refusal must still work, so
    // Configure answers S_FALSE here and not S_OK.
    SetText(d, kIdLogText, std::string(120, 'x'));
    PressButton(d, wxID_OK);
    PressButton(d, wxID_CANCEL);
  });
  driver.ThenMessageBox();
  EXPECT_EQ(log->Configure(), S_FALSE);
  ASSERT_EQ(driver.messages().size(), 1u);
  EXPECT_NE(driver.messages()[0].find("The text is too long: it takes 120 bytes, and at most 119 fit."),
            std::string::npos);
}

}  // namespace
}  // namespace kestrum::test
