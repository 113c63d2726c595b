/*
 * Checks typed settings before any are stored: a page with a bad value resists being left and
 * keeps OK from closing the dialog. Tab changes and OK both rely on the pages' CheckControls; OK
 * then saves the pages and calls Apply last. Pages are added before FinishLayout, which fits the
 * dialog to its contents. The number entry keeps its value in the text control, with the spin
 * button as a mere trigger for steps.
 */
#include "console/ui/property_sheet.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>

namespace kestrum::console {

void ShowWarning(wxWindow* parent, const wxString& text) {
  wxMessageDialog box(parent, text, "Kestrum", wxOK | wxICON_EXCLAMATION);
  box.ShowModal();
}

IntEntry::IntEntry(wxWindow* parent, wxWindowID id, IntRange range) : wxPanel(parent, wxID_ANY), range_(range) {
  text_ = new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(110, -1));
  spin_ = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
  spin_->SetRange(range.min, range.max);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(text_, 1, wxALIGN_CENTER_VERTICAL);
  row->Add(spin_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  SetSizer(row);
  spin_->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& e) {
    Step(1);
    e.Veto();  // the text holds the value, not the button
  });
  spin_->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& e) {
    Step(-1);
    e.Veto();
  });
  text_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_UP) {
      Step(1);
    } else if (e.GetKeyCode() == WXK_DOWN) {
      Step(-1);
    } else {
      e.Skip();
    }
  });
}

// ChangeValue, unlike wxTextCtrl's SetValue, sends no text event, so filling or stepping the entry
// doesn't look like typing.
void IntEntry::SetValue(int32_t value) { text_->ChangeValue(std::to_string(value)); }

Result<int32_t> IntEntry::Check() const {
  return ParseIntField(text_->GetValue().utf8_string(), range_);
}

void IntEntry::Step(int delta) {
  if (!text_->IsEnabled()) return;
  Result<int32_t> now = Check();
  // Text that fails Check counts as the minimum before the step: with a range of 5 to 60, Up then
  // gives 6 and Down gives 5. The 64-bit sum can't overflow at the ends of int32_t before it is
  // clamped.
  int64_t v = now.ok() ? *now : range_.min;
  v += delta;
  if (v < range_.min) v = range_.min;
  if (v > range_.max) v = range_.max;
  SetValue(static_cast<int32_t>(v));
}

PropertyPage::PropertyPage(wxWindow* parent, const wxString& title) : wxPanel(parent, wxID_ANY), title_(title) {}

PropertySheetDialog::PropertySheetDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title) {
  book_ = new wxNotebook(this, wxID_ANY);
  book_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &PropertySheetDialog::OnPageChanging, this);
  Bind(wxEVT_BUTTON, &PropertySheetDialog::OnOk, this, wxID_OK);
}

void PropertySheetDialog::AddPage(PropertyPage* page) {
  // pages_ and the notebook take pages in the same order, so a tab index also indexes pages_.
  pages_.push_back(page);
  page->LoadControls();
  book_->AddPage(page, page->Title());
}

void PropertySheetDialog::FinishLayout() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(book_, 1, wxEXPAND | wxALL, 7);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  SetSizerAndFit(top);
  CentreOnParent();
}

void PropertySheetDialog::OnPageChanging(wxBookCtrlEvent& event) {
  const int leaving = event.GetOldSelection();
  if (leaving >= 0 && static_cast<size_t>(leaving) < pages_.size() && !pages_[leaving]->CheckControls(true)) {
    event.Veto();
    // GTK may show the other page all the same: the page with the bad
    // value is shown again once the change is over.
    CallAfter([this, leaving] {
      // ChangeSelection sends no page-changing event, so going back doesn't check the page and
      // show its message again.
      if (book_->GetSelection() != leaving) book_->ChangeSelection(leaving);
    });
  }
}

void PropertySheetDialog::OnOk(wxCommandEvent&) {
  if (CommitPages()) EndModal(wxID_OK);
}

bool PropertySheetDialog::CommitPages() {
  for (size_t i = 0; i < pages_.size(); ++i) {
    // The page is shown first, so its message points at a visible control.
    if (!pages_[i]->CheckControls(false)) {
      if (book_->GetSelection() != static_cast<int>(i)) book_->ChangeSelection(i);
      pages_[i]->CheckControls(true);
      return false;
    }
  }
  // Saving waits for a loop of its own: if the last page fails, the earlier ones haven't been
  // saved either.
  for (PropertyPage* page : pages_) page->SaveControls();
  return Apply();
}

}  // namespace kestrum::console
