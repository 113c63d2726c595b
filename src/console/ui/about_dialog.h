#pragma once

#include <wx/dialog.h>

namespace kestrum::console {

// "About Kestrum": the program's name, version and purpose; OK closes it.
class AboutDialog final : public wxDialog {
 public:
  explicit AboutDialog(wxWindow* parent);
};

}  // namespace kestrum::console
