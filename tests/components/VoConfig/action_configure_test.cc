// The engine configures actions through the real dialogs: what the record
// holds opens in the dialog, and what OK leaves there lands in the record.
#include <wx/dialog.h>
#include <wx/spinctrl.h>

#include <cstring>

#include "components/VoConfig/dialog_ids.h"
#include "engine/job/job_action.h"
#include "engine/record/job_ref_params.h"
#include "engine/record/log_text_params.h"
#include "engine/record/transport_params.h"
#include "gui_support/toolkit.h"
#include "voconfig_test.h"

namespace kestrum::test {
namespace {

TEST_F(VoConfigTest, ActionEditedInTheFtpTransportDialog) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto record = std::make_unique<CFTPTransportParams>();
  std::strcpy(record->address, "old.example.net");
  std::strcpy(record->userName, "anna");
  std::strcpy(record->password, "old");
  std::strcpy(record->remoteDirectory, "/box");
  // The record moves into the action here, so the test has to fetch it again through GetRecord
  // once the dialog is done.
  CJobAction action(40, std::move(record));
  ModalDriver driver;
  // The script is queued before Configure, because Configure returns only after the dialog has
  // been answered.
  driver.Then([](wxDialog* d) {
    EXPECT_EQ(GetText(d, kIdAddress), "old.example.net");
    EXPECT_EQ(GetText(d, kIdUserName), "anna");
    EXPECT_EQ(GetText(d, kIdPassword), "old");
    EXPECT_EQ(GetText(d, kIdRemoteDirectory), "/box");
    SetText(d, kIdAddress, "new.example.net:2121");
    // The euro sign takes three bytes in UTF-8, so this password is three letters but five bytes
    // in the record.
    SetText(d, kIdPassword, "n€w");
    PressButton(d, wxID_OK);
  });
  ASSERT_EQ(action.Configure(14, false, false), 0);
  auto* ftp = dynamic_cast<CFTPTransportParams*>(action.GetRecord());
  ASSERT_NE(ftp, nullptr);
  EXPECT_STREQ(ftp->address, "new.example.net:2121");
  // The script leaves the user name and the remote directory alone, so OK has to carry the old
  // values through unchanged.
  EXPECT_STREQ(ftp->userName, "anna");
  EXPECT_STREQ(ftp->password, "n€w");
  EXPECT_STREQ(ftp->remoteDirectory, "/box");
  // The test never sets configType itself; 14 is the first argument given to Configure above.
  EXPECT_EQ(ftp->configType, 14);
}

TEST_F(VoConfigTest, NewActionsTakeTheirDialogsAnswer) {
  KESTRUM_REQUIRE_TOOLKIT();
  {
    // The actions in this test get an id but no record, and Configure is called with true as its
    // second argument, where the edited action above passes false.
    CJobAction log;
    log.actionId = 16;
    ModalDriver driver;
    driver.Then([](wxDialog* d) {
      EXPECT_EQ(GetText(d, kIdLogText), "");
      SetText(d, kIdLogText, "send done");
      PressButton(d, wxID_OK);
    });
    ASSERT_EQ(log.Configure(10, true, false), 0);
    EXPECT_STREQ(dynamic_cast<CLogTextParams*>(log.GetRecord())->text, "send done");
  }
  {
    CJobAction start;
    start.actionId = 14;
    ModalDriver driver;
    driver.Then([](wxDialog* d) { PressButton(d, wxID_CANCEL); });
    // A cancel answers 1 instead of 0 and leaves the new action without any record, so callers
    // must expect null from GetRecord.
    EXPECT_EQ(start.Configure(9, true, false), 1);
    EXPECT_EQ(start.GetRecord(), nullptr);
  }
  {
    CJobAction stop;
    stop.actionId = 15;
    ModalDriver driver;
    driver.Then([](wxDialog* d) {
      auto* spin = dynamic_cast<wxSpinCtrl*>(d->FindWindow(kIdJobNumber));
      ASSERT_NE(spin, nullptr);
      // 1000 is the number a new job number object starts with, so the dialog opens on the default
      // when there is no record to read.
      EXPECT_EQ(spin->GetValue(), 1000);
      spin->SetValue(1002);
      PressButton(d, wxID_OK);
    });
    ASSERT_EQ(stop.Configure(9, true, false), 0);
    EXPECT_EQ(dynamic_cast<CJobRefParams*>(stop.GetRecord())->jobId, 1002);
  }
}

}  // namespace
}  // namespace kestrum::test
