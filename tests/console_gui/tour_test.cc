/*
 * Checks that the tour dialog appears at start until its box is ticked, and that the choice is
 * kept in a profile file. The fixture points XDG_CONFIG_HOME at a temporary directory; the tests
 * then call ShowTourAtStart inside wxTEST_DIALOG, where ExpectTour answers the modal dialog in the
 * user's place. The outcome is read from the profile on disk or asked of TourWanted.
 */
#include <gtest/gtest.h>
#include <wx/testing.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/ui/tour_dialog.h"
#include "gui_session.h"
#include "support/temp_dir.h"

namespace kestrum::console {
namespace {

class ExpectTour final : public wxExpectModalBase<TourDlg, ExpectTour> {
 public:
  explicit ExpectTour(bool tick) : tick_(tick) {}

 protected:
  int OnInvoked(TourDlg* dialog) const override {
    EXPECT_EQ(dialog->GetTitle(), "Start");
    std::vector<std::string> tabs;
    for (size_t i = 0; i < dialog->Book()->GetPageCount(); ++i) tabs.push_back(dialog->Book()->GetPageText(i).utf8_string());
    EXPECT_EQ(tabs, (std::vector<std::string>{"Welcome", "Tables", "Transport Setup", "Exchange"}));
    EXPECT_EQ(dialog->DontShow()->GetLabel(), "Don't show this dialog again");
    EXPECT_FALSE(dialog->DontShow()->GetValue());
    dialog->DontShow()->SetValue(tick_);
    // The modal loop does not run under the test hook, so the closing step is called by hand.
    dialog->OnClosing();
    return wxID_CANCEL;
  }

 private:
  bool tick_;
};

// Each test gets a profile directory of its own.
struct TourTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(test::StartGui());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    saved_ = old ? old : "";
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  void TearDown() override { setenv("XDG_CONFIG_HOME", saved_.c_str(), 1); }
  std::string Profile() const { return config_.path() + "/kestrum/kestrum.conf"; }

  test::TempDir config_;
  std::string saved_;
};

TEST_F(TourTest, AnUntickedBoxWritesNothingAndTheTourShowsAgain) {
  // The second round proves that the first left nothing behind that switches the tour off.
  for (int start = 0; start < 2; ++start) {
    bool shown = false;
    wxTEST_DIALOG(shown = ShowTourAtStart(nullptr), ExpectTour(false));
    EXPECT_TRUE(shown);
  }
  EXPECT_FALSE(std::ifstream(Profile()).good()) << "no profile was written";
}

TEST_F(TourTest, TheTickedBoxSwitchesTheTourOffForLaterStarts) {
  bool shown = false;
  wxTEST_DIALOG(shown = ShowTourAtStart(nullptr), ExpectTour(true));
  EXPECT_TRUE(shown);
  std::ifstream in(Profile());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[Tour]"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Show=0"), std::string::npos) << text.str();
  // The next start shows nothing: a dialog now would fail the test.
  EXPECT_FALSE(TourWanted());
  EXPECT_FALSE(ShowTourAtStart(nullptr));
}

// Another value than 0 shows the tour, as a missing one does.
TEST_F(TourTest, OnlyZeroSwitchesTheTourOff) {
  std::filesystem::create_directories(config_.path() + "/kestrum");
  for (const char* value : {"1", "7", "0"}) {
    // The temporary stream is destroyed, and so flushed and closed, at the end of this statement;
    // TourWanted then finds the complete file.
    std::ofstream(Profile()) << "[Tour]\nShow=" << value << "\n";
    EXPECT_EQ(TourWanted(), std::string(value) != "0") << value;
  }
}

}  // namespace
}  // namespace kestrum::console
