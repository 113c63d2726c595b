#pragma once

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/timer.h>

namespace kestrum::console {

// The splash picture shown while the console starts: it goes after 1700 ms
// or at the first key or mouse press in any window of the console, which
// it consumes. At most one exists; it is shown once per start.
class SplashWindow final : public wxFrame {
 public:
  static constexpr int kShowMs = 1700;

  // Sets whether ShowSplash shows anything (off with "/Embedding").
  static void EnableSplash(bool enable);
  // Shows the splash over `owner` unless it is off or shown already.
  static void ShowSplash(wxWindow* owner);
  // Ends the splash, if one is shown.
  static void HideSplash();
  // The splash shown now, or nullptr.
  static SplashWindow* Current();
  // For the application's event filter: ends the splash on a key or mouse
  // press and answers true (the press is consumed); false otherwise.
  static bool SplashFilterEvent(const wxEvent& event);

 private:
  explicit SplashWindow(wxWindow* owner);
  ~SplashWindow() override;
  void OnPaint(wxPaintEvent& event);
  void OnTimer(wxTimerEvent& event);

  wxBitmap bitmap_;
  wxTimer timer_;
};

// Hands every event to SplashFilterEvent first; the application installs
// one for its whole life.
class SplashEventFilter final : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    return SplashWindow::SplashFilterEvent(event) ? Event_Processed : Event_Skip;
  }
};

}  // namespace kestrum::console
