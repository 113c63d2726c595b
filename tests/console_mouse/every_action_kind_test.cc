// Every kind of the action table, added through the "Actions List" and its
// component's settings dialog, reordered by a drag and run from the
// console. Kinds whose component cannot act on this machine (no modem
// line, no sound card, a job number naming no job) fail their run: the
// failure is logged and the console carries on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "components/VoConfig/dialog_ids.h"
#include "console/logic/command_ids.h"
#include "console/ui/user_job_properties_dialog.h"
#include "console_gui/user_job_fixture.h"
#include "gui_support/modal_driver.h"
#include "support/component_registration.h"

namespace kestrum::console {
namespace {

// One kind: where the picker lists it, the title of its settings dialog and
// what the test types there before OK (nothing: the defaults).
struct KindCase {
  std::string category;
  std::string name;
  std::string dialogTitle;
  std::function<void(wxDialog*)> fill;
};

const std::string kLogLine = "every kind was configured";

std::vector<KindCase> Kinds(const std::string& mailbox) {
  return {
      {"Dialup", "Dialup Connect", "Dialup", nullptr},
      {"Dialup", "Dialup Disconnect", "Dialup", nullptr},
      {"External Applications", "Execute External Application", "Execute", nullptr},
      {"Job Management. Node Services", "Sleep", "Sleep", nullptr},
      {"Job Management. Node Services", "Start Send Job", "Job Number", nullptr},
      {"Job Management. Node Services", "Start Receive Job", "Job Number", nullptr},
      {"Job Management. Node Services", "Start Job", "Job Number", nullptr},
      {"Job Management. Node Services", "Stop Job", "Job Number", nullptr},
      {"Job Management. Node Services", "Write Log", "Log Text",
       [](wxDialog* d) { test::SetText(d, kIdLogText, kLogLine); }},
      {"Sound", "Beep", "Beep", nullptr},
      {"Transport", "FTP Transport", "FTP Transport Settings",
       [](wxDialog* d) { test::SetText(d, kIdAddress, "127.0.0.1:1"); }},
      {"Transport", "File Transport", "File Transport Settings",
       [mailbox](wxDialog* d) { test::SetText(d, kIdRemoteDirectory, mailbox); }},
  };
}

struct EveryActionKindTest : UserJobTest {
  void SetUp() override {
    UserJobTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* library : {KESTRUM_VOCONFIG_PATH, KESTRUM_VOEXEC_PATH, KESTRUM_VORAS_PATH, KESTRUM_VOSOUND_PATH,
                                KESTRUM_VOSOCK_PATH, KESTRUM_VOFILE_PATH}) {
      ASSERT_EQ(test::RegisterComponentLibrary(library), "") << library;
    }
    mailbox_ = test::GuiHome() + "/mailbox";
    ASSERT_EQ(mkdir(mailbox_.c_str(), 0700), 0);
    OpenJobs({{1001, "Kinds", 0, test::GuiHome() + "/MBox1001/"}});
    ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "Kinds ("); }, 5000));
  }

  // Runs the job and waits for the run's end, whatever its result.
  void RunOnce() {
    const int before = ExecutedCount();
    ASSERT_TRUE(engine_->RunNode(1001, ConsoleEngine::kRun).ok());
    ASSERT_TRUE(test::PumpUntil([&] { return ExecutedCount() > before; }, 60000)) << "the run did not end";
  }

  std::string Log() {
    std::ifstream in(tmp_ + "/log1.txt");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  std::string mailbox_;
};

// A press on the action `from`, a drag over the list and a release on the
// action `onto`.
void Drag(DragTreeCtrl* tree, size_t from, size_t onto) {
  auto centre = [&](size_t index) {
    tree->ScrollTo(tree->Items()[index]);
    test::Pump(50);
    wxRect rect;
    tree->GetBoundingRect(tree->Items()[index], rect, true);
    return tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
  };
  const wxPoint start = centre(from);
  wxUIActionSimulator sim;
  sim.MouseMove(start);
  test::Pump(50);
  sim.MouseDown();
  test::Pump(50);
  for (int step = 1; step <= 4; ++step) {
    sim.MouseMove(start + wxPoint(0, step * 2));
    test::Pump(30);
  }
  sim.MouseMove(centre(onto));
  test::Pump(50);
  sim.MouseUp();
  test::Pump(200);
}

TEST_F(EveryActionKindTest, EachKindIsAddedConfiguredReorderedAndRun) {
  const std::vector<KindCase> kinds = Kinds(mailbox_);
  Result<std::unique_ptr<JobDraft>> draft = engine_->DraftJob(1001);
  ASSERT_TRUE(draft.ok()) << draft.status().message();
  UserJobPropertiesDlg dialog(frame_, **draft);
  // Tall enough that every action shows without scrolling while dragging.
  dialog.SetSize(wxSize(dialog.GetSize().x, std::min(700, wxGetDisplaySize().y)));
  dialog.Layout();
  ShowInCorner(&dialog);
  UserJobPropPage* page = dialog.ProcessingPage();
  ASSERT_NE(page, nullptr);

  std::vector<std::string> added;
  for (const KindCase& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::string shownTitle;
    test::ModalDriver driver;
    driver.Then([&](wxDialog* shown) { PickKind(shown, kind.category, kind.name); });
    driver.Then([&](wxDialog* settings) {
      shownTitle = settings->GetTitle().utf8_string();
      if (kind.fill) kind.fill(settings);
      test::PressButton(settings, wxID_OK);
    });
    test::PressButton(page, UserJobPropPage::kAddButton);
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_TRUE(driver.messages().empty()) << driver.messages().front();
    EXPECT_EQ(shownTitle, kind.dialogTitle);
    added.push_back(kind.name);
    EXPECT_EQ(TreeTexts(page->Tree()), added);
  }

  // "Write Log" to the front, so the run writes its line before the first
  // kind that cannot act here ends it.
  const size_t writeLog = 8;
  ASSERT_EQ(added[writeLog], "Write Log");
  Drag(page->Tree(), 0, writeLog);  // "Dialup Connect" after "Write Log"
  std::vector<std::string> order = added;
  order.erase(order.begin());
  order.insert(order.begin() + writeLog, "Dialup Connect");
  ASSERT_EQ(TreeTexts(page->Tree()), order);
  // Each front action dragged onto "Write Log" goes after it, until it leads.
  for (size_t at = writeLog - 1; at > 0; --at) {
    Drag(page->Tree(), 0, at);
    ASSERT_EQ(TreeTexts(page->Tree())[at - 1], "Write Log") << ::testing::PrintToString(TreeTexts(page->Tree()));
  }
  order = TreeTexts(page->Tree());

  ASSERT_TRUE(dialog.CommitPages());
  dialog.Hide();
  frame_->DrainReports();
  EXPECT_EQ(Children(View().ItemOfNode(1001)), order);

  // Each run starts with the next kind: the Processing page removes the
  // front one between runs, so every kind gets its turn at the front.
  for (size_t turn = 0; turn < order.size(); ++turn) {
    SCOPED_TRACE("run starting with " + order[turn]);
    const size_t logBefore = Log().size();
    RunOnce();
    if (HasFatalFailure()) return;
    // The activity log writes its lines on its own thread, a little later.
    EXPECT_TRUE(test::PumpUntil([&] { return Log().size() > logBefore; }, 30000))
        << "the run left no line in the activity log";
    if (turn == 0) {
      EXPECT_TRUE(test::PumpUntil([&] { return Log().find(kLogLine) != std::string::npos; }, 30000)) << Log();
    }
    Result<std::unique_ptr<JobDraft>> next = engine_->DraftJob(1001);
    ASSERT_TRUE(next.ok()) << next.status().message();
    UserJobPropertiesDlg again(frame_, **next);
    again.ProcessingPage()->Tree()->SelectItem(again.ProcessingPage()->Tree()->Items().front());
    again.ProcessingPage()->RemoveAction();
    ASSERT_TRUE(again.CommitPages());
  }
  frame_->DrainReports();
  EXPECT_TRUE(Children(View().ItemOfNode(1001)).empty());
  // The kinds that cannot act here said why in the log.
  for (const char* failure : {"Failed to start external application", "RAS connect failed", "Beep sound failed",
                              "there is no job 1000 to run"}) {
    EXPECT_NE(Log().find(failure), std::string::npos) << failure << " is not in the log:\n" << Log();
  }
}

}  // namespace
}  // namespace kestrum::console
