/*
 * Tests the job properties dialog by typing into its fields and calling CommitPages directly,
 * without running it modally. Values pass from a NodeSettings into the dialog's two pages and,
 * when every check passes, back into Settings(), which the tests compare. Where a refusal is
 * expected, wxTEST_DIALOG catches the warning box and ExpectWarning checks its text.
 */
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "console/ui/job_properties_dialog.h"
#include "gui_session.h"

namespace kestrum::console {
namespace {

// Compares the whole message, so any change in the wording fails the test; the box is answered
// with OK.
class ExpectWarning final : public wxExpectModalBase<wxMessageDialog, ExpectWarning> {
 public:
  explicit ExpectWarning(std::string text) : text_(std::move(text)) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage().utf8_string(), text_);
    return wxID_OK;
  }

 private:
  std::string text_;
};

// The delay 5000 and count 3 differ from every value typed in the bad-value cases, so an unwanted
// write would show.
NodeSettings Job() {
  NodeSettings s;
  s.id = 1001;
  s.name = "Orders";
  s.retryDelayMs = 5000;
  s.retryCount = 3;
  return s;
}

struct DialogTest : ::testing::Test {
  // A failed ASSERT in SetUp makes the framework skip the test body, so no dialog is built without
  // a toolkit.
  void SetUp() override { ASSERT_TRUE(test::StartGui()); }
};

// A bad value keeps the dialog open on its page and writes nothing, not
// even the values of the other page.
TEST_F(DialogTest, ABadRetryValueKeepsTheDialogOpenAndWritesNothing) {
  struct Case {
    const char* timeout;
    const char* retries;
    std::string message;
  };
  // Each row has one bad field and one good one. Text that is no number gets the first message, a
  // number outside the range the second: 2147483648 is one above the largest 32-bit int.
  const Case cases[] = {
      {"abc", "4", "Please enter an integer."},
      {"", "4", "Please enter an integer."},
      {"-1", "4", "Please enter an integer between 0 and 2147483647."},
      {"100", "2147483648", "Please enter an integer between 0 and 2147483647."},
      {"100", "x", "Please enter an integer."},
  };
  for (const Case& c : cases) {
    JobPropertiesDlg dialog(nullptr, Job());
    // A valid change on the other page, which must not be written while Recovery holds a bad
    // value.
    dialog.JobPage()->NameText()->SetValue("Renamed");
    dialog.RecoveryPage()->Timeout()->Text()->SetValue(c.timeout);
    dialog.RecoveryPage()->Retries()->Text()->SetValue(c.retries);
    // Starts as true so that the check below fails if CommitPages is never reached.
    bool committed = true;
    {
      wxTEST_DIALOG(committed = dialog.CommitPages(), ExpectWarning(c.message));
    }
    EXPECT_FALSE(committed) << c.timeout << " " << c.retries;
    EXPECT_EQ(dialog.Book()->GetSelection(), 1) << "the Recovery page is shown";
    EXPECT_EQ(dialog.Settings().name, "Orders");
    EXPECT_EQ(dialog.Settings().retryDelayMs, 5000);
    EXPECT_EQ(dialog.Settings().retryCount, 3);
  }
}

TEST_F(DialogTest, GoodValuesAreWrittenOnOk) {
  JobPropertiesDlg dialog(nullptr, Job());
  EXPECT_EQ(dialog.GetTitle(), "Job Properties");
  EXPECT_EQ(dialog.Book()->GetPageText(0), "Properties");
  EXPECT_EQ(dialog.Book()->GetPageText(1), "Recovery");
  EXPECT_EQ(dialog.RecoveryPage()->Timeout()->Text()->GetValue(), "5000");
  dialog.JobPage()->NameText()->SetValue("Renamed");
  dialog.RecoveryPage()->Timeout()->Text()->SetValue("2147483647");
  // Spaces around the number are accepted, and 0 and 2147483647 are both within the range.
  dialog.RecoveryPage()->Retries()->Text()->SetValue(" 0 ");
  EXPECT_TRUE(dialog.CommitPages());
  EXPECT_EQ(dialog.Settings().name, "Renamed");
  EXPECT_EQ(dialog.Settings().retryDelayMs, 2147483647);
  EXPECT_EQ(dialog.Settings().retryCount, 0);
}

TEST_F(DialogTest, LeavingAPageWithABadValueIsRefused) {
  JobPropertiesDlg dialog(nullptr, Job());
  dialog.Show();
  dialog.Book()->SetSelection(1);
  dialog.RecoveryPage()->Retries()->Text()->SetValue("many");
  {
    // SetSelection sends the page-changing event, which can be vetoed; ChangeSelection would send
    // none and bypass the check.
    wxTEST_DIALOG(dialog.Book()->SetSelection(0), ExpectWarning("Please enter an integer."));
  }
  // Lets queued events run first, so a late page change would be noticed.
  test::Pump(100);
  EXPECT_EQ(dialog.Book()->GetSelection(), 1);
  dialog.Hide();
}

TEST_F(DialogTest, ABuiltInServiceIsShownNotEdited) {
  NodeSettings service = Job();
  service.id = 12;
  service.name = "Activity Log";
  service.userJob = false;
  JobPropertiesDlg dialog(nullptr, service);
  EXPECT_FALSE(dialog.JobPage()->NameText()->IsEnabled());
  EXPECT_FALSE(dialog.RecoveryPage()->Timeout()->Text()->IsEnabled());
  EXPECT_FALSE(dialog.RecoveryPage()->Retries()->Text()->IsEnabled());
  // Only the text fields are disabled; the spin control stays enabled.
  EXPECT_TRUE(dialog.RecoveryPage()->Retries()->Spin()->IsEnabled());
  EXPECT_EQ(dialog.JobPage()->NameText()->GetValue(), "Activity Log");
  EXPECT_TRUE(dialog.CommitPages());
  EXPECT_EQ(dialog.Settings().retryCount, 3);
}

// The name field holds 49 bytes: 49 characters can be typed, and a name of
// several-byte characters longer than 49 bytes is refused, not cut.
TEST_F(DialogTest, TheNameIsLimitedTo49Bytes) {
  JobPropertiesDlg dialog(nullptr, Job());
  dialog.JobPage()->NameText()->SetValue(std::string(49, 'a'));
  EXPECT_TRUE(dialog.CommitPages());
  EXPECT_EQ(dialog.Settings().name.size(), 49u);
  // This name has 45 characters but 52 bytes, as each of its seven ü takes two, so it passes a
  // limit counted in characters and fails the one in bytes.
  dialog.JobPage()->NameText()->SetValue(wxString::FromUTF8("Zürich Zürich Zürich Zürich Zürich Zürich Zür"));
  bool committed = true;
  {
    wxTEST_DIALOG(committed = dialog.CommitPages(),
                  ExpectWarning("Please enter a job name of at most 49 bytes (letters outside ASCII take 2 to 4)."));
  }
  EXPECT_FALSE(committed);
}

}  // namespace
}  // namespace kestrum::console
