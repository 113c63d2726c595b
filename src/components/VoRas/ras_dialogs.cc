#include "components/VoRas/ras_dialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "components/VoRas/dial_limits.h"
#include "components/dialog_host/dialog_host.h"
#include "components/dialog_host/dialog_values.h"
#include "platform/wake_fd.h"

namespace kestrum {

DialupDialog::DialupDialog(wxWindow* owner, const DialupValues& v, bool entryOnly)
    : SettingsDialog(owner, "Dialup"), values_(v) {
  wxStaticBoxSizer* properties = AddGroup(body(), "Properties");
  entry_ = AddEdit(properties, kEntryId, "Phonebook Entry", v.entry);
  username_ = AddEdit(properties, kUsernameId, "Username", v.username);
  password_ = AddEdit(properties, kPasswordId, "Password", v.password, true);
  domain_ = AddEdit(properties, kDomainId, "Domain", v.domain);
  showDialog_ = AddCheck(properties, kShowDialogId, "Show dialog during dialing", v.showDialog != 0);
  if (entryOnly) {
    for (wxWindow* w : {static_cast<wxWindow*>(username_), static_cast<wxWindow*>(password_),
                        static_cast<wxWindow*>(domain_), static_cast<wxWindow*>(showDialog_)})
      w->Disable();
  }
  Finish();
}

bool DialupDialog::Accept() {
  DialupValues v;
  v.entry = TextOf(entry_);
  v.username = TextOf(username_);
  v.password = TextOf(password_);
  v.domain = TextOf(domain_);
  v.showDialog = showDialog_->GetValue() ? 1 : 0;
  // A dial refuses what pppd would cut; saying so here keeps the user from
  // storing a setting that can never dial.
  const std::string dialUser = v.domain.empty() || v.username.empty() ? v.username : v.domain + "\\" + v.username;
  for (auto refusal : {LengthRefusal("user name", v.username, kMaxDialUserBytes),
                       LengthRefusal("domain", v.domain, kMaxDialDomainBytes),
                       LengthRefusal("user name with its domain", dialUser, kMaxDialUserBytes),
                       LengthRefusal("password", v.password, kMaxDialPasswordBytes)}) {
    if (refusal) {
      Refuse(*refusal);
      return false;
    }
  }
  values_ = v;
  return true;
}

namespace {

class DialingWindow final : public wxDialog {
 public:
  DialingWindow(const std::string& entry, std::function<void()> onCancel)
      : wxDialog(nullptr, wxID_ANY, "Dialing...", wxDefaultPosition, wxDefaultSize, wxCAPTION),
        onCancel_(std::move(onCancel)) {
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Connecting to "), 0, wxALIGN_CENTER_VERTICAL);
    auto* name = new wxStaticText(this, DialProgress::kEntryTextId, ToWx(entry));
    name->SetMinSize(wxSize(FromDIP(160), -1));
    row->Add(name, 1, wxALIGN_CENTER_VERTICAL);
    outer->Add(row, 0, wxEXPAND | wxALL, 14);
    outer->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(outer);
    CentreOnScreen();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCancel_(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { onCancel_(); });
  }

 private:
  std::function<void()> onCancel_;
};

}  // namespace

// Shared by the dialing thread and the window's handlers; the window
// pointer is touched on the UI thread only.
struct DialProgress::State {
  WakeFd cancelled;
  wxDialog* window = nullptr;

  void Close() {
    if (window == nullptr) return;
    // Hidden at once: a last shown window is only deleted when idle.
    window->Hide();
    window->Destroy();
    window = nullptr;
  }
};

DialProgress::DialProgress(const std::string& entry) : state_(std::make_shared<State>()) {
  std::shared_ptr<State> state = state_;
  const UiRun run = RunOnUiThread([&] {
    std::weak_ptr<State> weak = state;
    state->window = new DialingWindow(entry, [weak] {
      if (auto s = weak.lock()) {
        s->cancelled.Set();
        s->Close();
      }
    });
    state->window->Show();
    state->window->Update();
    // Drawn at once: on the UI thread the dial blocks until it ends.
    if (wxThread::IsMain()) {
      if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
    }
  });
  if (run != UiRun::kRan) state_->window = nullptr;
}

DialProgress::~DialProgress() {
  if (wxApp::GetInstance() == nullptr) return;
  std::shared_ptr<State> state = state_;
  if (wxThread::IsMain()) {
    state->Close();
    return;
  }
  // Not waited for: the UI thread may be busy, and the window only needs
  // to go eventually; the state lives until then.
  wxApp::GetInstance()->CallAfter([state] { state->Close(); });
}

int DialProgress::cancelFd() const { return state_->cancelled.fd(); }

}  // namespace kestrum
