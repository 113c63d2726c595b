#pragma once

#include <wx/dialog.h>
#include <wx/stattext.h>

#include <string>

namespace kestrum {

// The "Wait" window: an icon, the message (control 205) and "Please
// wait...", centred on the screen, no buttons, owned by no window.
class WaitDialog final : public wxDialog {
 public:
  static constexpr int kMessageId = 205;

  WaitDialog();
  // Shows `message` (none: only "Please wait..."), sizes and centres the
  // window again, shows it and draws it at once.
  void ShowMessage(const std::string& message);

 private:
  wxStaticText* message_;
};

}  // namespace kestrum
