#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/notebook.h>

#include "platform/status.h"

namespace kestrum::console {

// Whether the start tour is to show: the profile's "Show" in group "Tour"
// is not 0 (no profile or no value: it shows).
bool TourWanted();
// Writes Tour/Show = 0 into the profile, creating it when needed.
[[nodiscard]] Status SwitchTourOff();

// "Start": four pages that tell a new user what must be set up before
// databases can be kept in step. Closing it with "Don't show this dialog
// again" ticked switches the tour off for later starts.
class TourDlg final : public wxDialog {
 public:
  static constexpr int kDontShowControl = 1035;

  explicit TourDlg(wxWindow* parent);
  wxNotebook* Book() const { return book_; }
  wxCheckBox* DontShow() const { return dontShow_; }
  // What closing does: switches the tour off when the box is ticked (a
  // profile that cannot be written is reported); leaves the profile
  // untouched otherwise.
  void OnClosing();
  // Ends a showing tour when its owner is being closed.
  void OnOwnerClose(wxCloseEvent& event);

 private:
  wxNotebook* book_;
  wxCheckBox* dontShow_;
};

// Shows the tour modally over `owner` when TourWanted; answers whether it
// showed. Closing `owner` meanwhile ends the tour.
bool ShowTourAtStart(wxWindow* owner);

}  // namespace kestrum::console
