/*
 * Starts wxWidgets once for the test process and handles its events without running a main loop.
 * StartToolkit has to succeed before a test opens windows; it routes toolkit assertions into test
 * failures, registers the cleanup for the end of the run and makes an event loop active, which
 * PumpEventsUntil then drives by hand.
 */
#include "gui_support/toolkit.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/services.h"

namespace kestrum::test {
namespace {

// Ends the toolkit after the last test, so that its modules free what they hold.
class ToolkitEnvironment final : public ::testing::Environment {
 public:
  void TearDown() override {
    if (wxTheApp == nullptr) return;
    // The loop is deactivated first, so that nothing called during the cleanup finds it as the
    // active one.
    wxEventLoopBase::SetActive(nullptr);
    wxEntryCleanup();
  }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion at " << file.utf8_string() << ":" << line << " in "
                << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

}  // namespace

bool StartToolkit(std::string* why) {
  static bool started = false;
  if (started) return true;
  std::string display;
  if (!ServiceVariable("DISPLAY", &display, why)) return false;
  // No session bus: GTK must not wait for accessibility services.
  setenv("NO_AT_BRIDGE", "1", 1);
  // Static, because the application object keeps using the argument array after this call returns.
  static int argc = 1;
  static char name[] = "component_dialog_tests";
  static char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    *why = "the toolkit did not start on display " + display;
    return false;
  }
  wxSetAssertHandler(FailOnAssert);
  ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
  // This loop is never run; being active is what lets PumpEventsUntil find it and yield to it.
  static wxGUIEventLoop* loop = new wxGUIEventLoop;
  wxEventLoopBase::SetActive(loop);
  started = true;
  return true;
}

// At the deadline the condition is asked once more, so a change during the last sleep still
// counts. Pending events are processed separately, which is where calls queued with CallAfter run.
bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return done();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace kestrum::test
