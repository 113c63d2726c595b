/*
 * Drives the real main window over an engine that fails on purpose, and checks what the user is
 * shown. The fixture puts a forwarding wrapper between the window and the engine from
 * MakeEngineBinding, so jobs, settings and files go through unchanged while running a node throws
 * and stopping all reports leftovers. One test sends a command and expects a message box; the
 * other closes the window and records what the abandon handler receives. Both watch frameGone_,
 * which the fixture sets when the frame is destroyed.
 */
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <stdexcept>

#include "console/logic/command_ids.h"
#include "console_fixture.h"
#include "expect_modal.h"

namespace kestrum::console {
namespace {

using ExpectError = test::ExpectMessageHolding;

// The real engine with faults injected: a run that throws, a stop-all that
// ends by its time limit with jobs still running.
class FaultyEngine final : public ConsoleEngine {
 public:
  // Borrows the engine without owning it, so `real` must outlive this wrapper.
  explicit FaultyEngine(ConsoleEngine& real) : real_(real) {}
  void Attach(UiQueue* queue) override { real_.Attach(queue); }
  void SetPump(std::function<void()> pump) override { real_.SetPump(std::move(pump)); }
  std::optional<NodeFacts> Facts(int id) override { return real_.Facts(id); }
  std::optional<NodeSettings> ReadSettings(int id) override { return real_.ReadSettings(id); }
  Status WriteSettings(const NodeSettings& s) override { return real_.WriteSettings(s); }
  // Throws rather than returning a failed Status, so the caller's exception handling is what gets
  // tested.
  Status RunNode(int, int) override { throw std::runtime_error("the driver reported SQLSTATE 08S01"); }
  void ActivateNode(int id) override { real_.ActivateNode(id); }
  void StopNode(int id) override { real_.StopNode(id); }
  void RemoveNode(int id) override { real_.RemoveNode(id); }
  Result<NodeSettings> NewJobSettings() override { return real_.NewJobSettings(); }
  Status AddJob(const NodeSettings& s, const JobPaths& p) override { return real_.AddJob(s, p); }
  Result<std::unique_ptr<JobDraft>> DraftJob(int id) override { return real_.DraftJob(id); }
  StopAllOutcome StopAll(const std::function<void()>& pump) override {
    // The real stop runs first, with the caller's pump; only its outcome is then overwritten to
    // look like a timeout.
    StopAllOutcome outcome = real_.StopAll(pump);
    outcome.timedOut = true;
    outcome.stillRunning = {"Orders", "Invoices"};
    return outcome;
  }
  Status NewJobSet() override { return real_.NewJobSet(); }
  Status OpenJobSet(const std::string& path) override { return real_.OpenJobSet(path); }
  Status SaveJobSet(const std::string& path) override { return real_.SaveJobSet(path); }
  std::vector<JobChoice> UserJobs() override { return real_.UserJobs(); }
  Result<std::vector<ScheduleItem>> ReadSchedule() override { return real_.ReadSchedule(); }
  Status WriteSchedule(const std::vector<ScheduleItem>& items) override { return real_.WriteSchedule(items); }
  Result<std::vector<EventItem>> ReadEvents() override { return real_.ReadEvents(); }
  Status WriteEvents(const std::vector<EventItem>& items) override { return real_.WriteEvents(items); }
  Result<LogSettingsValues> ReadLogSettings() override { return real_.ReadLogSettings(); }
  Status WriteLogSettings(const LogSettingsValues& values) override { return real_.WriteLogSettings(values); }

 private:
  ConsoleEngine& real_;
};

struct FaultTest : ConsoleTest {
  void SetUp() override {
    ASSERT_TRUE(test::StartGui());
    SplashWindow::EnableSplash(false);
    real_ = MakeEngineBinding();
    engine_ = std::make_unique<FaultyEngine>(*real_);
    frame_ = new MainFrame(*engine_, Result<std::string>(test::GuiHome()));
    // Destroy events of child windows travel up to the frame too, so only the frame's own event
    // may set the flag. Skip lets other handlers see it.
    frame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      if (e.GetEventObject() == frame_) frameGone_ = true;
      e.Skip();
    });
    ASSERT_TRUE(frame_->Document().New());
    frame_->Show();
  }
  void TearDown() override {
    // The base teardown comes first because engine_ still refers to real_; resetting real_ earlier
    // would leave that reference dangling.
    ConsoleTest::TearDown();
    real_.reset();
  }
  std::unique_ptr<ConsoleEngine> real_;
};

// An exception from the engine is shown with its text; the console goes on.
TEST_F(FaultTest, AnExceptionInACommandIsShownAndTheConsoleGoesOn) {
  OpenJobs({{1001, "Orders", 1, test::GuiHome() + "/MBox1001/"}});
  ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "Orders ("); }, 5000));
  // The command acts on the selection, so the job's item is awaited and selected before kCmdSend.
  View().SelectItem(View().ItemOfNode(1001));
  {
    wxTEST_DIALOG(Command(kCmdSend), ExpectError("The command failed: the driver reported SQLSTATE 08S01"));
  }
  EXPECT_FALSE(frameGone_);
  EXPECT_TRUE(frame_->IsShown());
}

// After a stop-all that ran out of time the wait window stays up naming the
// jobs still running, and the program's handler ends the process (here it
// only records), without the frame deleting anything first.
TEST_F(FaultTest, ATimedOutStopAllNamesTheJobsStillRunning) {
  // Stays empty if the handler is never called, which the assertion after the close catches.
  std::optional<StopAllOutcome> abandoned;
  std::string shownDetail;
  frame_->SetAbandonHandler([&](const StopAllOutcome& outcome) {
    abandoned = outcome;
    // The wait window is read inside the handler, while it is still up; after the close there is
    // no frame to ask. A failed ASSERT here leaves only the lambda, not the test.
    WaitWindow* wait = frame_->CurrentWaitWindow();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->IsShown());
    shownDetail = wait->Detail();
  });
  frame_->Close();
  // The recording handler returns, so the close carries on and the frame is destroyed; the wait
  // ends then, or after 60 seconds.
  EXPECT_TRUE(test::PumpUntil([&] { return frameGone_; }, 60000));
  ASSERT_TRUE(abandoned);
  EXPECT_EQ(abandoned->stillRunning, (std::vector<std::string>{"Orders", "Invoices"}));
  EXPECT_EQ(shownDetail, "Still running: Orders, Invoices. Kestrum ends without them.");
}

}  // namespace
}  // namespace kestrum::console
