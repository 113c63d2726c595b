#pragma once

#include <wx/dialog.h>
#include <wx/stattext.h>

#include <string>

namespace kestrum::console {

// The "Wait" window of the stop-all: the message and "Please wait...",
// centred, no buttons. Pump keeps it drawn while the console's thread waits.
class WaitWindow final : public wxDialog {
 public:
  static constexpr const char* kStopAllMessage = "Stopping active jobs. It may take 30 seconds";

  explicit WaitWindow(wxWindow* parent);
  // Shows `message` and draws the window at once.
  void ShowMessage(const std::string& message);
  // Draws what is pending and handles the window-system's events, so the
  // window stays painted; the caller disables the other windows meanwhile.
  void Pump();
  // Adds a line below the message (the jobs still running).
  void SetDetail(const std::string& detail);
  // The line below the message, as given (the window wraps it).
  const std::string& Detail() const { return detailText_; }

 private:
  wxStaticText* message_;
  wxStaticText* detail_;
  std::string detailText_;
};

}  // namespace kestrum::console
