#pragma once

// The console with one user job, and helpers for the tests of its "User Job
// Properties" dialog.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <fstream>

#include "components/VoConfig/dialog_ids.h"
#include "console/binding/action_catalogue.h"
#include "console/logic/command_ids.h"
#include "console/ui/actions_list_dialog.h"
#include "console/ui/user_job_properties_dialog.h"
#include "console_fixture.h"
#include "engine/document/job_set_document.h"
#include "engine/record/log_text_params.h"
#include "engine/record/sleep_params.h"
#include "gui_support/modal_driver.h"
#include "pick_kind.h"
#include "platform/text_field.h"
#include "support/component_registration.h"

namespace kestrum::console {

inline constexpr int kSleep = 10;
inline constexpr int kWriteLog = 16;

// One action of a test job: "Write Log" with its text, or "Sleep" for
// `sleepMs`.
struct TestAction {
  int kind;
  std::string text;
  int sleepMs = 0;
};

inline std::unique_ptr<CJobAction> MakeAction(const TestAction& a) {
  if (a.kind == kSleep) {
    auto sleep = std::make_unique<CSleepParams>();
    sleep->timeout = a.sleepMs;
    return std::make_unique<CJobAction>(kSleep, std::move(sleep));
  }
  auto text = std::make_unique<CLogTextParams>();
  CopyToField(text->text, CLogTextParams::kTextWidth, a.text);
  return std::make_unique<CJobAction>(kWriteLog, std::move(text));
}

// The console with job 1001 "Orders" of `actions`; the activity log is
// written under the test's home, so a run can be read back.
struct UserJobTest : ConsoleTest {
  void SetUp() override {
    ASSERT_TRUE(test::StartGui());
    tmp_ = test::GuiHome() + "/tmp";
    mkdir(tmp_.c_str(), 0700);
    setenv("TMPDIR", tmp_.c_str(), 1);
    ConsoleTest::SetUp();
  }

  void OpenJob(const std::vector<TestAction>& actions) {
    JobSetDocument doc;
    StoredJob job;
    job.identity.SetId(1001);
    job.identity.SetName("Orders");
    job.record.identity = job.identity;
    for (const TestAction& a : actions) job.record.actions.push_back(MakeAction(a));
    const std::string local = test::GuiHome() + "/MBox1001/";
    mkdir(local.c_str(), 0700);
    CopyToField(job.record.settings.localDir, CJobSettings::kLocalDirWidth, local);
    doc.jobs.push_back(std::move(job));
    const std::string path = test::GuiHome() + "/jobs.kst";
    ASSERT_TRUE(doc.SaveFile(path).ok());
    ASSERT_TRUE(frame_->Document().Open(path));
    ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "Orders ("); }, 5000));
    View().SelectItem(View().ItemOfNode(1001));
  }

  std::vector<std::string> JobActionItems() { return Children(View().ItemOfNode(1001)); }

  // The texts the job's "Write Log" actions wrote, in order.
  std::vector<std::string> LoggedTexts(const std::vector<std::string>& known) {
    std::ifstream in(tmp_ + "/log1.txt");
    std::vector<std::string> seen;
    for (std::string line; std::getline(in, line);) {
      for (const std::string& k : known) {
        if (line.find(k) != std::string::npos) seen.push_back(k);
      }
    }
    return seen;
  }

  void RunJobOnce() {
    const int before = ExecutedCount();
    ASSERT_TRUE(engine_->RunNode(1001, ConsoleEngine::kRun).ok());
    ASSERT_TRUE(test::PumpUntil([&] { return ExecutedCount() > before; }, 10000));
  }

  int ExecutedCount() {
    frame_->DrainReports();
    const std::string text = View().GetItemText(View().ItemOfNode(1001)).utf8_string();
    const size_t at = text.find("Executed=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 9);
  }

  std::string tmp_;
};

// Shows `window` raised in the screen's lower right corner, clear of the
// console's main window, so that the simulated mouse reaches it.
inline void ShowInCorner(wxWindow* window) {
  const wxSize screen = wxGetDisplaySize();
  const wxSize size = window->GetSize();
  window->Move(screen.x - size.x, screen.y - size.y);
  window->Show();
  window->Raise();
  test::Pump(300);
}

inline std::vector<std::string> TreeTexts(DragTreeCtrl* tree) {
  std::vector<std::string> texts;
  for (const wxTreeItemId& item : tree->Items()) texts.push_back(tree->GetItemText(item).utf8_string());
  return texts;
}

inline UserJobPropPage* ProcessingOf(wxDialog* dialog) {
  auto* sheet = dynamic_cast<UserJobPropertiesDlg*>(dialog);
  EXPECT_NE(sheet, nullptr) << "the dialog is \"" << dialog->GetTitle().utf8_string() << "\"";
  return sheet == nullptr ? nullptr : sheet->ProcessingPage();
}

}  // namespace kestrum::console
