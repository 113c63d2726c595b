/*
 * Lays out an icon beside two lines of text, with an OK button below, and sizes the dialog to fit
 * them.
 */
#include "console/ui/about_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "console/ui/art.h"

namespace kestrum::console {

AboutDialog::AboutDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About Kestrum") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  wxIcon icon = MainIcon(32);
  // The static bitmap is given a wxBitmap, so the icon is converted first.
  wxBitmap iconBitmap;
  iconBitmap.CopyFromIcon(icon);
  row->Add(new wxStaticBitmap(this, wxID_ANY, iconBitmap), 0, wxALL, 10);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(new wxStaticText(this, wxID_ANY, "Kestrum Version 1.0"), 0, wxBOTTOM, 6);
  texts->Add(new wxStaticText(this, wxID_ANY, "Keeps the tables of several databases in step."), 0);
  row->Add(texts, 1, wxTOP | wxRIGHT | wxBOTTOM, 10);
  top->Add(row, 1, wxEXPAND);
  top->Add(CreateButtonSizer(wxOK), 0, wxALIGN_RIGHT | wxALL, 10);
  // Hands the dialog the outer sizer, which owns the nested ones, and sets the final size that
  // centring then relies on.
  SetSizerAndFit(top);
  CentreOnParent();
}

}  // namespace kestrum::console
