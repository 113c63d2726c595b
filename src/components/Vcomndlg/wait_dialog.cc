/*
 * Builds the wait window once and refits it for each message, so one window can serve many calls
 * of ShowMessage.
 */
#include "components/Vcomndlg/wait_dialog.h"

#include <wx/artprov.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/thread.h>

#include "components/dialog_host/settings_dialog.h"

namespace kestrum {

WaitDialog::WaitDialog()
    : wxDialog(nullptr, wxID_ANY, "Wait", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSTAY_ON_TOP) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
           wxALL, 12);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  message_ = new wxStaticText(this, kMessageId, "");
  texts->Add(message_, 0, wxBOTTOM, 8);
  texts->Add(new wxStaticText(this, wxID_ANY, "Please wait..."), 0);
  row->Add(texts, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxRIGHT | wxBOTTOM, 12);
  SetSizer(row);
}

void WaitDialog::ShowMessage(const std::string& message) {
  message_->SetLabel(ToWx(message));
  // Wrap puts line breaks into the label itself, so it must follow SetLabel.
  message_->Wrap(FromDIP(360));
  // A hidden text takes no room in the sizer, so this comes before the layout.
  message_->Show(!message.empty());
  Layout();
  GetSizer()->SetSizeHints(this);
  CentreOnScreen();
  Show();
  Raise();
  Refresh();
  Update();
  // Drawn at once: the caller may handle no events for a while.
  if (wxThread::IsMain()) {
    // Only UI events such as painting are handled; user input and timers stay queued, so their
    // handlers cannot run inside this call.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
  }
}

}  // namespace kestrum
