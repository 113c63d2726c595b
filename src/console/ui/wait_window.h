#pragma once

#include <string>

#include "components/Vcomndlg/api/ivo_wait.h"
#include "platform/com/com_ptr.h"

namespace kestrum::console {

// The "Wait" window of the stop-all: the voWait component, created by class
// id on the console's thread. Where it cannot be created or shown (Vcomndlg
// not registered) the console waits all the same, without a window.
class WaitWindow final {
 public:
  static constexpr const char* kStopAllMessage = "Stopping active jobs. It may take 30 seconds";

  WaitWindow();
  // Removes the window.
  ~WaitWindow();
  WaitWindow(const WaitWindow&) = delete;
  WaitWindow& operator=(const WaitWindow&) = delete;

  // Shows `message` and draws the window at once.
  void ShowMessage(const std::string& message);
  // Draws what is pending and handles the window-system's events, so the
  // window stays painted; the caller disables the other windows meanwhile.
  static void Pump();
  // Adds a line below the message (the jobs still running).
  void SetDetail(const std::string& detail);
  // The line below the message, as given (the window wraps it).
  const std::string& Detail() const { return detail_; }
  // True while the component shows the window.
  bool IsShown() const { return shown_; }

 private:
  void Show();

  bool comStarted_ = false;
  ComPtr<IvoWait> wait_;
  std::string message_;
  std::string detail_;
  bool shown_ = false;
};

}  // namespace kestrum::console
