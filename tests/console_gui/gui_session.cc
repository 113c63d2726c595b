#include "gui_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/com/class_registration.h"
#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "support/temp_dir.h"

namespace kestrum::test {
namespace {

TempDir* g_home = nullptr;

// Ends the toolkit after the last test, so its modules free what they hold.
class GuiEnvironment final : public ::testing::Environment {
 public:
  void TearDown() override {
    if (wxTheApp == nullptr) return;
    wxEventLoopBase::SetActive(nullptr);
    wxEntryCleanup();
  }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion at " << file.utf8_string() << ":" << line << " in "
                << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

void SetUpEnvironment() {
  g_home = new TempDir;  // lives as long as the process, removed as it exits
  std::atexit([] { delete g_home; });
  const std::string& h = g_home->path();
  for (const char* sub : {"/config", "/data", "/cache", "/state", "/run", "/tmp"}) mkdir((h + sub).c_str(), 0700);
  // The consoles the tests start show no start tour: it would stand modal
  // over the window they drive. The tour's own tests use a profile of their own.
  mkdir((h + "/config/kestrum").c_str(), 0700);
  if (FILE* profile = std::fopen((h + "/config/kestrum/kestrum.conf").c_str(), "w")) {
    std::fputs("[Tour]\nShow=0\n", profile);
    std::fclose(profile);
  }
  setenv("HOME", h.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (h + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (h + "/cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (h + "/state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (h + "/run").c_str(), 1);
  // Logs kept in the temporary directory, and the tests' own scratch
  // directories, go with the home.
  setenv("TMPDIR", (h + "/tmp").c_str(), 1);
  setenv("KESTRUM_REGISTRY", (h + "/registry.db").c_str(), 1);
  // No session bus: GTK must not wait for accessibility services.
  setenv("NO_AT_BRIDGE", "1", 1);
}

// Registers Vcomndlg, whose wait window every stop-all shows, into the
// process's own store, as an installation does.
bool RegisterComponents() {
  (void)CoInitialize();  // the UI thread's, for the process's life
  std::string why;
  if (CallRegistrationEntry(KESTRUM_VCOMNDLG_PATH, false, &why) != S_OK) {
    ADD_FAILURE() << "cannot register Vcomndlg: " << why << TakeErrorText();
    return false;
  }
  return true;
}

}  // namespace

bool StartGui() {
  static bool started = false;
  if (started) return true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    ADD_FAILURE() << "DISPLAY is not set: scripts/test starts an Xvfb for these tests";
    return false;
  }
  SetUpEnvironment();
  if (!RegisterComponents()) return false;
  static int argc = 1;
  static char name[] = "console_gui_tests";
  static char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    ADD_FAILURE() << "the toolkit did not start on display " << display;
    return false;
  }
  wxSetAssertHandler(FailOnAssert);
  ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
  // Events are handled through an event loop of the test's own.
  static wxGUIEventLoop* loop = new wxGUIEventLoop;
  wxEventLoopBase::SetActive(loop);
  started = true;
  return true;
}

const std::string& GuiHome() { return g_home->path(); }

namespace {
void PumpOnce() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop != nullptr) {
    while (loop->Pending()) loop->Dispatch();
  }
  if (wxTheApp != nullptr) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}
}  // namespace

void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    PumpOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    PumpOnce();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace kestrum::test
