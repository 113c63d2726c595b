/*
 * Builds the modal dialogs for a job id, a log text and a transport's mailbox on one shared base,
 * FieldsDialog. A derived constructor adds its rows and then calls Finish, which adds the buttons
 * and sizes the window. On OK the base checks the byte limits of the registered texts before it
 * lets the dialog end. The Show functions at the end copy the caller's values in and write them
 * back only after OK.
 */
#include "components/VoConfig/settings_dialogs.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <limits>
#include <utility>
#include <vector>

#include "components/VoConfig/api/ivo_log_text_dlg.h"
#include "components/VoConfig/api/ivo_transport_dlg.h"
#include "components/VoConfig/dialog_ids.h"
#include "components/VoConfig/text_limit.h"

namespace kestrum {
namespace {

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

// The window the dialog belongs to: the active one, when there is one.
wxWindow* Owner() {
  wxWindow* active = wxGetActiveWindow();
  // The active window may be a control inside a frame; the dialog is to belong to the frame around
  // it.
  return active != nullptr ? wxGetTopLevelParent(active) : nullptr;
}

// A text control with the byte limit of its field.
struct LimitedText {
  wxTextCtrl* control;
  // Kept as a bare pointer, so it must outlive the dialog; the string literals passed in this file
  // do.
  const char* what;  // "The password", for the message
  size_t maxBytes;
};

// A dialog of labelled fields above OK and Cancel, whose OK is refused
// while a text does not fit its field.
class FieldsDialog : public wxDialog {
 public:
  // Sets up an empty grid only: top_ is not yet the window's sizer, so nothing is laid out until
  // Finish.
  FieldsDialog(const wxString& title, const wxString& intro)
      : wxDialog(Owner(), wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    top_ = new wxBoxSizer(wxVERTICAL);
    if (!intro.empty()) {
      auto* text = new wxStaticText(this, wxID_ANY, intro);
      text->Wrap(FromDIP(380));
      top_->Add(text, 0, wxALL, FromDIP(10));
    }
    grid_ = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
    grid_->AddGrowableCol(1, 1);
    // An intro already leaves a gap below itself, so the grid gets its own top border only without
    // one.
    top_->Add(grid_, 1, wxEXPAND | wxLEFT | wxRIGHT | (intro.empty() ? wxTOP : 0), FromDIP(10));
    // A handler bound here runs before the dialog's built-in one, which lets OnOk hold back the
    // OK.
    Bind(wxEVT_BUTTON, &FieldsDialog::OnOk, this, wxID_OK);
  }

 protected:
  void AddRow(const wxString& label, wxWindow* field) {
    grid_->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid_->Add(field, 1, wxEXPAND);
  }

  // Registers the text for the check in OnOk. The control itself sets no limit, so an overlong
  // value is shown whole and refused only at OK.
  wxTextCtrl* AddText(int id, const wxString& label, const std::string& value, const char* what, size_t maxBytes,
                      long style = 0) {
    auto* control = new wxTextCtrl(this, id, FromUtf8(value), wxDefaultPosition, wxSize(FromDIP(280), -1), style);
    AddRow(label, control);
    texts_.push_back({control, what, maxBytes});
    return control;
  }

  // Must come last in a derived constructor: the window is fitted to the rows present now, and the
  // buttons go below them.
  void Finish() {
    top_->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(10));
    SetSizerAndFit(top_);
    CentreOnParent();
  }

 private:
  // Stops at the first text that does not fit, in the order the rows were added. With a limit of
  // 29 bytes, a password of 30 brings up the message and gets the focus with its text selected,
  // ready to be typed over.
  void OnOk(wxCommandEvent& event) {
    for (const LimitedText& t : texts_) {
      const std::string problem = TextLimitProblem(t.what, t.control->GetValue().utf8_string(), t.maxBytes);
      if (!problem.empty()) {
        wxMessageBox(FromUtf8(problem), GetTitle(), wxOK | wxICON_EXCLAMATION, this);
        t.control->SetFocus();
        t.control->SelectAll();
        // Without Skip the event ends here, so the dialog stays open.
        return;
      }
    }
    event.Skip();  // the dialog's own OK ends it
  }

  wxBoxSizer* top_;
  wxFlexGridSizer* grid_;
  std::vector<LimitedText> texts_;
};

class JobNumberDialog final : public FieldsDialog {
 public:
  explicit JobNumberDialog(int16_t jobId)
      : FieldsDialog("Job Number", "The job that this action starts or stops, by its id.") {
    // The range first: a spin control holds 0 to 100 until told otherwise.
    spin_ = new wxSpinCtrl(this, kIdJobNumber, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(120), -1),
                           wxSP_ARROW_KEYS, std::numeric_limits<int16_t>::min(),
                           std::numeric_limits<int16_t>::max(), jobId);
    AddRow("Job id:", spin_);
    Finish();
  }
  // The control's range is that of int16_t, so the cast loses nothing.
  int16_t Value() const { return static_cast<int16_t>(spin_->GetValue()); }

 private:
  wxSpinCtrl* spin_;
};

class LogTextDialog final : public FieldsDialog {
 public:
  explicit LogTextDialog(const std::string& text)
      : FieldsDialog("Log Text", "The line that this action writes to the activity log.") {
    control_ = AddText(kIdLogText, "Text:", text, "The text", kLogTextMaxBytes);
    // Widens the field beyond the 280 that AddText gives; set before Finish so that the fit takes
    // it into account.
    control_->SetMinSize(wxSize(FromDIP(360), -1));
    Finish();
  }
  std::string Value() const { return control_->GetValue().utf8_string(); }

 private:
  wxTextCtrl* control_;
};

class TransportDialog final : public FieldsDialog {
 public:
  TransportDialog(TransportKind kind, const TransportSettings& s)
      : FieldsDialog(kind == TransportKind::kFtp ? "FTP Transport Settings" : "File Transport Settings",
                     kind == TransportKind::kFtp
                         ? "The FTP server that holds the mailbox, and the login to it."
                         : "The mailbox directory or network share, and the login to the share.") {
    const bool ftp = kind == TransportKind::kFtp;
    address_ = AddText(kIdAddress, ftp ? "Server:" : "Mailbox:", s.address,
                       ftp ? "The server" : "The mailbox", kTransportAddressMaxBytes);
    user_ = AddText(kIdUserName, "User name:", s.userName, "The user name", kTransportUserNameMaxBytes);
    password_ = AddText(kIdPassword, "Password:", s.password, "The password", kTransportPasswordMaxBytes,
                        wxTE_PASSWORD);
    dir_ = AddText(kIdRemoteDirectory, "Remote directory:", s.remoteDirectory, "The remote directory",
                   kTransportRemoteDirectoryMaxBytes);
    Finish();
  }
  TransportSettings Value() const {
    // The order must match the members of TransportSettings. All four are strings, so a swap would
    // compile and store a value under the wrong name.
    return {address_->GetValue().utf8_string(), user_->GetValue().utf8_string(),
            password_->GetValue().utf8_string(), dir_->GetValue().utf8_string()};
  }

 private:
  wxTextCtrl* address_;
  wxTextCtrl* user_;
  wxTextCtrl* password_;
  wxTextCtrl* dir_;
};

}  // namespace

// jobId is both input and output and must not be null: it is read before the dialog opens.
bool ShowJobNumberDialog(int16_t* jobId) {
  JobNumberDialog dialog(*jobId);
  if (dialog.ShowModal() != wxID_OK) return false;
  *jobId = dialog.Value();
  return true;
}

bool ShowLogTextDialog(std::string* text) {
  LogTextDialog dialog(*text);
  if (dialog.ShowModal() != wxID_OK) return false;
  *text = dialog.Value();
  return true;
}

bool ShowTransportDialog(TransportKind kind, TransportSettings* settings) {
  TransportDialog dialog(kind, *settings);
  if (dialog.ShowModal() != wxID_OK) return false;
  *settings = dialog.Value();
  return true;
}

}  // namespace kestrum
