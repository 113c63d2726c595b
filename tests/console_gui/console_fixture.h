#pragma once

#include <gtest/gtest.h>
#include <wx/testing.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/binding/engine_binding.h"
#include "console/logic/console_engine.h"
#include "console/ui/kestrum_view.h"
#include "console/ui/main_frame.h"
#include "console/ui/splash_window.h"
#include "console/ui/wait_window.h"
#include "gui_session.h"
#include "job_set_maker.h"

namespace kestrum::console {

// The console's main window on the real engine, with a new job set; the
// splash is off unless a test shows it.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::StartGui());
    SplashWindow::EnableSplash(false);
    engine_ = MakeEngineBinding();
    frame_ = new MainFrame(*engine_, Result<std::string>(test::GuiHome()));
    frame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      if (e.GetEventObject() == frame_) frameGone_ = true;
      e.Skip();
    });
    frame_->SetStopAllListener([this](const StopAllOutcome& outcome) {
      stopAlls_.push_back(outcome);
      waitWindowShown_ = frame_->CurrentWaitWindow() != nullptr && frame_->CurrentWaitWindow()->IsShown();
    });
    ASSERT_TRUE(frame_->Document().New());
    frame_->Show();
    test::Pump(50);
  }

  void TearDown() override {
    if (!frameGone_ && frame_ != nullptr) {
      frame_->Document().SetModified(false);
      frame_->Close(true);
      test::PumpUntil([this] { return frameGone_; }, 60000);
    }
    engine_.reset();
  }

  KestrumView& View() { return frame_->View(); }

  // The texts of the children of `parent`, in order.
  std::vector<std::string> Children(const wxTreeItemId& parent) {
    std::vector<std::string> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = View().GetFirstChild(parent, cookie); c.IsOk(); c = View().GetNextChild(parent, cookie)) {
      texts.push_back(View().GetItemText(c).utf8_string());
    }
    return texts;
  }

  // Sends job command `id` as the menu would.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }

  // Opens a job set of `jobs` (written under the test's home) without asking.
  std::string OpenJobs(const std::vector<test::TestJob>& jobs, const std::string& name = "jobs.kst") {
    const std::string path = test::GuiHome() + "/" + name;
    test::WriteJobSet(path, jobs);
    EXPECT_TRUE(frame_->Document().Open(path));
    frame_->UpdateTitle();
    test::Pump(50);
    return path;
  }

  bool JobTextHas(int id, const std::string& part) {
    const wxTreeItemId item = View().ItemOfNode(id);
    return item.IsOk() && View().GetItemText(item).utf8_string().find(part) != std::string::npos;
  }

  std::unique_ptr<ConsoleEngine> engine_;
  MainFrame* frame_ = nullptr;
  bool frameGone_ = false;
  bool waitWindowShown_ = false;
  std::vector<StopAllOutcome> stopAlls_;
};

}  // namespace kestrum::console
