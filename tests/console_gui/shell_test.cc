#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>

#include "console/logic/command_ids.h"
#include "console/ui/instance_guard.h"
#include "console/ui/tray_icon.h"
#include "console_fixture.h"
#include "support/temp_dir.h"
#include "x_window.h"

extern char** environ;

namespace kestrum::console {
namespace {

// A child process started without a shell, ended at the end of the test.
class Child final {
 public:
  explicit Child(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // The exit status once the child ended, checked without waiting.
  std::optional<int> Exited() {
    if (exited_) return status_;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      exited_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    return exited_ ? std::optional<int>(status_) : std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
};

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

TEST_F(ConsoleTest, TheTrayIconHidesTheMinimisedWindowAndRestoresIt) {
  EXPECT_TRUE(frame_->Tray().IsPresent());
  std::unique_ptr<wxMenu> menu(frame_->Tray().MakeMenu());
  ASSERT_EQ(menu->GetMenuItemCount(), 1u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Restore");
  EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), kCmdRestore);

  // A notification area inside the X server, for this test only.
  Child trayer({"/usr/bin/trayer", "--expand", "true", "--widthtype", "pixel", "--width", "64"});
  ASSERT_TRUE(trayer.Started());
  ASSERT_TRUE(test::PumpUntil([] { return wxTaskBarIcon::IsAvailable(); }, 10000)) << "trayer gave no area";
  // The icon is added anew now that there is an area to hold it.
  frame_->Tray().Remove();
  ASSERT_TRUE(frame_->Tray().Create());

  // Without a window manager minimising sends no event: send it.
  wxIconizeEvent minimise(frame_->GetId(), true);
  minimise.SetEventObject(frame_);
  frame_->ProcessWindowEvent(minimise);
  EXPECT_FALSE(frame_->IsShown());

  wxTaskBarIconEvent doubleClick(wxEVT_TASKBAR_LEFT_DCLICK, &frame_->Tray());
  frame_->Tray().ProcessEvent(doubleClick);
  EXPECT_TRUE(frame_->IsShown());

  frame_->ProcessWindowEvent(minimise);
  EXPECT_FALSE(frame_->IsShown());
  wxCommandEvent restore(wxEVT_MENU, kCmdRestore);
  frame_->Tray().ProcessEvent(restore);
  EXPECT_TRUE(frame_->IsShown());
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
