#include <chrono>
#include <cstdlib>

#include "console/logic/command_ids.h"
#include "console/ui/instance_guard.h"
#include "child_process.h"
#include "console_fixture.h"
#include "support/temp_dir.h"
#include "x_window.h"

namespace kestrum::console {
namespace {

using test::Child;

TEST_F(ConsoleTest, ASecondStartRaisesTheFirstAndEnds) {
  InstanceGuard guard;
  Result<InstanceGuard::Outcome> first = guard.GuardSingleInstance();
  ASSERT_TRUE(first.ok()) << first.status().message();
  ASSERT_EQ(*first, InstanceGuard::Outcome::kFirst);
  guard.Listen([this] { frame_->RestoreFromTray(); });
  frame_->Hide();
  test::Pump(100);
  ASSERT_FALSE(frame_->IsShown());

  Child second({KESTRUM_CONSOLE_PATH});
  ASSERT_TRUE(second.Started());
  EXPECT_TRUE(test::PumpUntil([&] { return frame_->IsShown() && second.Exited().has_value(); }, 20000));
  EXPECT_EQ(second.Exited(), std::optional<int>(0));
}

// The print form loads the job set and ends through the same close as the
// window's: the stop-all runs and the process exits.
TEST_F(ConsoleTest, ThePrintFormLoadsTheJobSetAndTheProcessExits) {
  const std::string path = test::GuiHome() + "/print.kst";
  test::WriteJobSet(path, {{1001, "Printed", 1, test::GuiHome() + "/MBox1001/"}});
  // A runtime directory of its own: this test's console holds none.
  Child console({KESTRUM_CONSOLE_PATH, "/Embedding", "/p", path});
  ASSERT_TRUE(console.Started());
  EXPECT_TRUE(test::PumpUntil([&] { return console.Exited().has_value(); }, 60000));
  EXPECT_EQ(console.Exited(), std::optional<int>(0));
}

// A real console closed through its main window's close request, as a
// window manager sends it: the stop-all runs and the process ends cleanly.
TEST_F(ConsoleTest, ClosingTheMainWindowOfARunningConsoleEndsTheProcess) {
  const std::string path = test::GuiHome() + "/close.kst";
  test::WriteJobSet(path, {{1001, "Closed", 1, test::GuiHome() + "/MBox1001/"}});
  Child console({KESTRUM_CONSOLE_PATH, path});
  ASSERT_TRUE(console.Started());
  bool asked = false;
  ASSERT_TRUE(test::PumpUntil(
      [&] {
        asked = test::AskToCloseWindowOf(console.Pid(), " - Kestrum");
        return asked || console.Exited().has_value();
      },
      30000))
      << "the console showed no main window";
  ASSERT_TRUE(asked) << "the console ended before it showed its window";
  EXPECT_TRUE(test::PumpUntil([&] { return console.Exited().has_value(); }, 60000));
  EXPECT_EQ(console.Exited(), std::optional<int>(0));
}

// With a profile that never switched it off, the program shows the start
// tour over its main window; once the tour is closed, closing the main
// window ends the process cleanly.
TEST_F(ConsoleTest, TheProgramShowsTheTourAtStartUntilItIsClosed) {
  test::TempDir config;
  const std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  Child console({KESTRUM_CONSOLE_PATH});
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  ASSERT_TRUE(console.Started());
  ASSERT_TRUE(test::PumpUntil([&] { return test::AskToCloseWindowOf(console.Pid(), "Start"); }, 30000))
      << "the console showed no tour";
  // Asked again until it ends: a close that comes while the tour still
  // stands is not taken.
  EXPECT_TRUE(test::PumpUntil(
      [&] {
        test::AskToCloseWindowOf(console.Pid(), " - Kestrum");
        return console.Exited().has_value();
      },
      60000));
  EXPECT_EQ(console.Exited(), std::optional<int>(0));
}

TEST_F(ConsoleTest, TheSplashGoesByItselfAfter1700Ms) {
  SplashWindow::EnableSplash(true);
  const auto shown = std::chrono::steady_clock::now();
  SplashWindow::ShowSplash(frame_);
  ASSERT_NE(SplashWindow::Current(), nullptr);
  EXPECT_EQ(SplashWindow::Current()->GetClientSize(), wxSize(344, 193));
  ASSERT_TRUE(test::PumpUntil([] { return SplashWindow::Current() == nullptr; }, 10000));
  EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(1600));
  // Once per start.
  SplashWindow::ShowSplash(frame_);
  EXPECT_EQ(SplashWindow::Current(), nullptr);
}

// A key press ends the splash at once and does nothing else.
TEST_F(ConsoleTest, AKeyPressEndsTheSplashAndIsConsumed) {
  SplashEventFilter filter;
  wxEvtHandler::AddFilter(&filter);
  SplashWindow::EnableSplash(true);
  SplashWindow::ShowSplash(frame_);
  ASSERT_NE(SplashWindow::Current(), nullptr);
  int keysSeen = 0;
  View().Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
    ++keysSeen;
    e.Skip();
  });
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = WXK_DOWN;
  key.SetEventObject(&View());
  View().ProcessWindowEvent(key);
  EXPECT_EQ(SplashWindow::Current(), nullptr);
  EXPECT_EQ(keysSeen, 0);
  wxEvtHandler::RemoveFilter(&filter);
}

}  // namespace
}  // namespace kestrum::console
