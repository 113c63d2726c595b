// "Shell File Operation" (VoFile) and "FTP File Operation" (VoSock) with
// real widgets (Xvfb).
#include "components/VoFile/api/ivo_shell_file.h"
#include "components/VoSock/api/ivo_ftp_shell_file.h"
#include "dialog_test.h"

namespace kestrum::test {
namespace {

using FileOperationDialogTest = DialogTest;

// Which radio button shows for each Function, and what selecting each one
// stores; run on both dialogs.
TEST_F(FileOperationDialogTest, TheOperationShowsAndStoresAsOneOfThree) {
  KESTRUM_REQUIRE_TOOLKIT();
  struct Case {
    int16_t function;
    int shownId;
    int selectId;
    int stored;
  };
  // Functions 1, 2 and 3 belong to buttons 203, 204 and 205. Values outside that range show as
  // 205, and OK then stores a regular value: an object with Function 7 shows 205, and confirming
  // 205 leaves it with 3.
  const Case cases[] = {{1, 203, 204, 2}, {2, 204, 205, 3}, {3, 205, 203, 1}, {0, 205, 204, 2}, {7, 205, 205, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    auto shell = New<IvoShellFile>(CLSID_voShellFile, IID_IvoShellFile);
    auto ftp = New<IvoFTPShellFile>(CLSID_voFTPShellFile, IID_IvoFTPShellFile);
    ASSERT_EQ(shell->put_Function(c.function), S_OK);
    ASSERT_EQ(ftp->put_Function(c.function), S_OK);
    ModalDriver driver;
    std::vector<bool> shown;
    // Queues the same step twice, for the shell dialog and then for the FTP dialog. The steps hold
    // references to c and shown, which both outlive the two Configure calls below.
    for (int i = 0; i < 2; ++i) {
      driver.Then([&](wxDialog* d) {
        shown.push_back(IsChecked(d, c.shownId));
        SetChecked(d, c.selectId, true);
        PressButton(d, wxID_OK);
      });
    }
    EXPECT_EQ(shell->Configure(), S_OK);
    EXPECT_EQ(ftp->Configure(), S_OK);
    // Comparing the whole vector also proves that both dialogs opened: a step that did not run
    // would leave it shorter.
    EXPECT_EQ(shown, (std::vector<bool>{true, true}));
    EXPECT_EQ(Number(shell.get(), &IvoShellFile::get_Function), c.stored);
    EXPECT_EQ(Number(ftp.get(), &IvoFTPShellFile::get_Function), c.stored);
  }
}

TEST_F(FileOperationDialogTest, ShellFileOperationStoresItsFieldsAndCancelNothing) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto shell = New<IvoShellFile>(CLSID_voShellFile, IID_IvoShellFile);
  ModalDriver driver;
  std::string title;
  // Both start opposite to the expected defaults, so the values checked later must have come from
  // the dialog.
  bool createShown = false, showShown = true;
  driver.Then([&](wxDialog* d) {
    title = d->GetTitle().utf8_string();
    createShown = IsChecked(d, 208);
    showShown = IsChecked(d, 206);
    SetText(d, 201, "/srv/in/*.cab");
    SetText(d, 202, "/srv/out/");
    // 206 is ShowDialog, 207 FilesOnly and 208 CreateDestDirectories. 206 and 208 are set against
    // what they showed, so a box that is not stored gets noticed.
    SetChecked(d, 206, true);
    SetChecked(d, 207, true);
    SetChecked(d, 208, false);
    PressButton(d, wxID_OK);
  });
  // The second dialog changes a text and a box and is then cancelled. The property checks come
  // after both Configure calls, so they cover the first dialog's storing and the second one's
  // discarding at once.
  driver.Then([](wxDialog* d) {
    SetText(d, 201, "/elsewhere");
    SetChecked(d, 206, false);
    PressButton(d, wxID_CANCEL);
  });
  EXPECT_EQ(shell->Configure(), S_OK);
  EXPECT_EQ(title, "Shell File Operation");
  EXPECT_TRUE(createShown);
  EXPECT_FALSE(showShown);
  EXPECT_EQ(shell->Configure(), S_FALSE);
  EXPECT_EQ(Text(shell.get(), &IvoShellFile::get_From), "/srv/in/*.cab");
  EXPECT_EQ(Text(shell.get(), &IvoShellFile::get_To), "/srv/out/");
  EXPECT_EQ(Number(shell.get(), &IvoShellFile::get_ShowDialog), 1);
  EXPECT_EQ(Number(shell.get(), &IvoShellFile::get_FilesOnly), 1);
  EXPECT_EQ(Number(shell.get(), &IvoShellFile::get_CreateDestDirectories), 0);
  // No step touched the radio buttons, so pressing OK must leave the operation at 1.
  EXPECT_EQ(Number(shell.get(), &IvoShellFile::get_Function), 1);
}

TEST_F(FileOperationDialogTest, FtpFileOperationStoresServerUserAndMaskedPassword) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto ftp = New<IvoFTPShellFile>(CLSID_voFTPShellFile, IID_IvoFTPShellFile);
  PutText(ftp.get(), &IvoFTPShellFile::put_Password, "old secret");
  PutText(ftp.get(), &IvoFTPShellFile::put_Server, "ftp.example.org");
  ModalDriver driver;
  std::string title, shownServer, shownPassword;
  bool masked = false;
  driver.Then([&](wxDialog* d) {
    title = d->GetTitle().utf8_string();
    shownServer = GetText(d, 201);
    // The password edit hides its text on the screen only; reading the control still gives the
    // real characters. That is why masking is checked separately, by the window's style flag.
    shownPassword = GetText(d, 209);
    masked = d->FindWindow(209)->HasFlag(wxTE_PASSWORD);
    // The numbers differ from the shell dialog's: here 201 is the server and 202 the user, while
    // From and To are 210 and 211.
    SetText(d, 201, "127.0.0.1");
    SetText(d, 202, "mailbox");
    // The euro sign takes three bytes in UTF-8 and is missing from Latin-1, so a conversion
    // through a narrow character set would show up as a changed password.
    SetText(d, 209, "n€w secret");
    SetText(d, 210, "/out/*.cab");
    SetText(d, 211, "/in");
    SetChecked(d, 204, true);
    PressButton(d, wxID_OK);
  });
  EXPECT_EQ(ftp->Configure(), S_OK);
  EXPECT_EQ(title, "FTP File Operation");
  EXPECT_EQ(shownServer, "ftp.example.org");
  EXPECT_EQ(shownPassword, "old secret");
  EXPECT_TRUE(masked);
  EXPECT_EQ(Text(ftp.get(), &IvoFTPShellFile::get_Server), "127.0.0.1");
  EXPECT_EQ(Text(ftp.get(), &IvoFTPShellFile::get_Username), "mailbox");
  EXPECT_EQ(Text(ftp.get(), &IvoFTPShellFile::get_Password), "n€w secret");
  EXPECT_EQ(Text(ftp.get(), &IvoFTPShellFile::get_From), "/out/*.cab");
  EXPECT_EQ(Text(ftp.get(), &IvoFTPShellFile::get_To), "/in");
  // Button 204 stores 2, as it does in the shell dialog.
  EXPECT_EQ(Number(ftp.get(), &IvoFTPShellFile::get_Function), 2);
  // The step left this box alone, so the 1 is the new object's default surviving OK.
  EXPECT_EQ(Number(ftp.get(), &IvoFTPShellFile::get_CreateDestDirectories), 1);
}

}  // namespace
}  // namespace kestrum::test
