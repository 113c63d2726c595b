#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "platform/com/hresult.h"

namespace kestrum {

// A component's modal settings dialog: rows of labelled edits, check boxes
// and radio buttons in groups, then OK and Cancel. OK calls Accept, which
// takes the controls' values or refuses them (the dialog then stays open).
class SettingsDialog : public wxDialog {
 public:
  SettingsDialog(wxWindow* owner, const std::string& title);

  // Shows a refusal of the typed values, owned by this dialog.
  void Refuse(const std::string& message);

 protected:
  // Checks and takes the values; false keeps the dialog open. The values
  // reach the component only after ShowModal answered wxID_OK.
  virtual bool Accept() { return true; }

  // The body the rows go into (a vertical sizer).
  wxBoxSizer* body() { return body_; }
  // A framed group titled `label` in `into`; its rows go into the answer.
  wxStaticBoxSizer* AddGroup(wxSizer* into, const std::string& label);
  // A label and an edit on one row (`above`: the label above a wide edit),
  // with an optional text after the edit ("msec."). `masked` hides typing.
  wxTextCtrl* AddEdit(wxSizer* into, int id, const std::string& label, const std::string& value,
                      bool masked = false, bool above = false, const std::string& after = "");
  wxCheckBox* AddCheck(wxSizer* into, int id, const std::string& label, bool checked);
  // `first` starts a new group of radio buttons.
  wxRadioButton* AddRadio(wxSizer* into, int id, const std::string& label, bool selected, bool first);
  // Adds OK and Cancel, sizes the dialog to its rows and centres it.
  void Finish();

  // The text of an edit as UTF-8.
  static std::string TextOf(const wxTextCtrl* edit);

 private:
  void OnOk(wxCommandEvent&);

  wxBoxSizer* body_;
  wxBoxSizer* outer_;
};

// Runs a settings dialog through the dialog host, owned by the active
// window: `show` builds it, runs it modally and takes its values when it
// ended with OK, answering whether it did. Answers S_OK when it did and
// S_FALSE otherwise, also when no dialog can be shown (no toolkit in this
// process, the caller's job stopping) or the dialog failed.
[[nodiscard]] HRESULT RunSettingsDialog(const std::function<bool(wxWindow* owner)>& show);

// Text conversions between the properties (UTF-8) and the widgets.
wxString ToWx(const std::string& utf8);

}  // namespace kestrum
