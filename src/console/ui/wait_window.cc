#include "console/ui/wait_window.h"

#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "console/ui/art.h"

namespace kestrum::console {

WaitWindow::WaitWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Wait", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSTAY_ON_TOP) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  wxBitmap icon;
  icon.CopyFromIcon(MainIcon(32));
  row->Add(new wxStaticBitmap(this, wxID_ANY, icon), 0, wxALL, 12);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  message_ = new wxStaticText(this, wxID_ANY, kStopAllMessage);
  texts->Add(message_, 0, wxBOTTOM, 8);
  texts->Add(new wxStaticText(this, wxID_ANY, "Please wait..."), 0, wxBOTTOM, 4);
  detail_ = new wxStaticText(this, wxID_ANY, "");
  texts->Add(detail_, 0);
  row->Add(texts, 1, wxTOP | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(row);
  CentreOnScreen();
}

void WaitWindow::ShowMessage(const std::string& message) {
  message_->SetLabel(message);
  Layout();
  GetSizer()->Fit(this);
  CentreOnScreen();
  Show();
  Raise();
  Pump();
}

void WaitWindow::SetDetail(const std::string& detail) {
  detailText_ = detail;
  detail_->SetLabel(wxString::FromUTF8(detail));
  detail_->Wrap(FromDIP(360));
  GetSizer()->Fit(this);
  CentreOnScreen();
  Pump();
}

void WaitWindow::Pump() {
  Update();
  // Paints and window-system events only; the caller keeps the other
  // windows disabled, so no command of the user runs in the middle.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}

}  // namespace kestrum::console
