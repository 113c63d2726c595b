/*
 * Shows a picture at start-up and removes it on a timer or an input press, whichever comes first.
 * g_current ties the parts together: the constructor sets it, and the timer and the event filter
 * both end the splash through HideSplash, which clears it. The state is in plain globals, so calls
 * belong on the GUI thread.
 */
#include "console/ui/splash_window.h"

#include <wx/dcclient.h>

#include "console/ui/art.h"

namespace kestrum::console {
namespace {

bool g_enabled = true;
bool g_shownOnce = false;
SplashWindow* g_current = nullptr;

}  // namespace

void SplashWindow::EnableSplash(bool enable) { g_enabled = enable; }

SplashWindow* SplashWindow::Current() { return g_current; }

void SplashWindow::ShowSplash(wxWindow* owner) {
  if (!g_enabled || g_current != nullptr || g_shownOnce) return;
  // Set after the checks, so a call made while the splash is disabled doesn't use up the one
  // showing.
  g_shownOnce = true;
  auto* splash = new SplashWindow(owner);
  splash->Show();
  splash->Update();
}

void SplashWindow::HideSplash() {
  SplashWindow* splash = g_current;
  if (splash == nullptr) return;
  // Cleared before Destroy, which may delete the frame later, so a second call in between finds
  // nothing to end.
  g_current = nullptr;
  splash->timer_.Stop();
  wxWindow* owner = splash->GetParent();
  splash->Destroy();
  if (owner != nullptr) owner->Update();
}

bool SplashWindow::SplashFilterEvent(const wxEvent& event) {
  if (g_current == nullptr) return false;
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_KEY_DOWN || t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN ||
      t == wxEVT_AUX1_DOWN || t == wxEVT_AUX2_DOWN) {
    HideSplash();
    return true;
  }
  return false;
}

SplashWindow::SplashWindow(wxWindow* owner)
    : wxFrame(owner, wxID_ANY, "Kestrum", wxDefaultPosition, wxDefaultSize,
              wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxBORDER_NONE | wxSTAY_ON_TOP),
      bitmap_(SplashBitmap()),
      timer_(this, 1) {
  g_current = this;
  SetClientSize(bitmap_.GetWidth(), bitmap_.GetHeight());
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  CentreOnScreen();
  Bind(wxEVT_PAINT, &SplashWindow::OnPaint, this);
  Bind(wxEVT_TIMER, &SplashWindow::OnTimer, this);
  timer_.StartOnce(kShowMs);
}

SplashWindow::~SplashWindow() {
  // Covers a splash destroyed without HideSplash, for example along with its owner.
  if (g_current == this) g_current = nullptr;
}

void SplashWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.DrawBitmap(bitmap_, 0, 0);
}

void SplashWindow::OnTimer(wxTimerEvent&) { HideSplash(); }

}  // namespace kestrum::console
