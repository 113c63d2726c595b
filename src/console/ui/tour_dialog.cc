/*
 * Shows a modal four-page introduction at start-up until the user turns it off, and keeps that
 * choice as one number in the user's profile file. ShowTourAtStart asks TourWanted first, then
 * runs the dialog on the stack, tied to the owner window only through a close handler. The
 * dialog's own ways of closing pass through OnClosing, which calls SwitchTourOff when the box is
 * ticked. TourWanted and SwitchTourOff share no memory, only the key in the file, so each opens
 * the profile afresh.
 */
#include "console/ui/tour_dialog.h"

#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <memory>

#include "console/logic/profile_path.h"
#include "console/ui/property_sheet.h"
#include "console/ui/tour_art.h"

namespace kestrum::console {
namespace {

constexpr const char* kShowKey = "/Tour/Show";

// The style flag makes the file at `path` the only one consulted. The path is UTF-8 and is
// converted explicitly, so a non-ASCII directory does not depend on the locale.
std::unique_ptr<wxFileConfig> OpenProfile(const std::string& path) {
  return std::make_unique<wxFileConfig>("Kestrum", "", wxString::FromUTF8(path), "", wxCONFIG_USE_LOCAL_FILE);
}

// One page of text, with a picture above it when `picture` is valid.
wxPanel* MakePage(wxWindow* parent, const wxBitmap& picture, long pictureStyle,
                  std::initializer_list<const char*> texts) {
  auto* page = new wxPanel(parent);
  auto* top = new wxBoxSizer(wxVERTICAL);
  if (picture.IsOk()) {
    top->Add(new wxStaticBitmap(page, wxID_ANY, picture, wxDefaultPosition, wxDefaultSize, pictureStyle), 0,
             wxALIGN_CENTER_HORIZONTAL | wxALL, 8);
  }
  bool first = true;
  for (const char* text : texts) {
    auto* label = new wxStaticText(page, wxID_ANY, wxString::FromUTF8(text));
    // On a page without a picture the first text serves as the heading. The font has to be set
    // before Wrap, which measures the text in the label's current font.
    if (first && !picture.IsOk()) label->SetFont(label->GetFont().Bold().Larger());
    label->Wrap(430);
    top->Add(label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    first = false;
  }
  page->SetSizer(top);
  return page;
}

}  // namespace

// An unknown profile path counts as yes, so a failure here shows the tour rather than hiding it. A
// stored 0 gives false; a missing key leaves the default 1 and gives true.
bool TourWanted() {
  Result<std::string> path = ProfilePath();
  if (!path.ok()) return true;
  long show = 1;
  OpenProfile(*path)->Read(kShowKey, &show, 1L);
  return show != 0;
}

Status SwitchTourOff() {
  Result<std::string> path = ProfilePath();
  if (!path.ok()) return path.status();
  const wxFileName file(wxString::FromUTF8(*path));
  // With wxPATH_MKDIR_FULL missing parents are made too, and a directory that already exists
  // counts as success. Mode 0700 keeps new directories to the user alone.
  if (!wxFileName::Mkdir(file.GetPath(), 0700, wxPATH_MKDIR_FULL)) {
    return Status::Error("The profile's directory " + file.GetPath().utf8_string() + " cannot be made.");
  }
  std::unique_ptr<wxFileConfig> profile = OpenProfile(*path);
  // Write changes only the copy in memory; Flush puts it on disk. Flushing here rather than
  // leaving it to the destructor lets a failed write be returned to the caller.
  if (!profile->Write(kShowKey, 0L) || !profile->Flush()) {
    return Status::Error("The profile " + *path + " cannot be written.");
  }
  return Status::Ok();
}

TourDlg::TourDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Start") {
  book_ = new wxNotebook(this, wxID_ANY);
  book_->AddPage(MakePage(book_, wxNullBitmap, 0,
                          {"Kestrum welcomes you !",
                           "Application has number of requirements and some of them are mandatory in order to "
                           "synchronize databases . We hope this quick tour will help you to setup Kestrum .",
                           "Setup steps : \n 1. Prepare database tables \n 2. Setup data exchange transport \n 3. "
                           "Mark tables for synchronization \n 4. Run it once manually"}),
                 "Welcome");
  book_->AddPage(MakePage(book_, TourTableBitmap(), 0,
                          {"This is an example of table prepared for replication . Fields VOREPL_ID and VOREPL_UPD "
                           "are required to make table synchronizable"}),
                 "Tables");
  book_->AddPage(MakePage(book_, TourTransportBitmap(), 0,
                          {"At least one data Transport must be defined for each job . Data Transport should point "
                           "to remote mailbox or directory and all installations should point to the same remote "
                           "location ."}),
                 "Transport Setup");
  book_->AddPage(MakePage(book_, TourExchangeBitmap(), wxBORDER_SUNKEN,
                          {"Exchange schema shows sequence of actions between Master and Slave databases exchanging "
                           "data"}),
                 "Exchange");
  dontShow_ = new wxCheckBox(this, kDontShowControl, "Don't show this dialog again");
  auto* close = new wxButton(this, wxID_CANCEL, "Close");
  close->SetDefault();
  // Escape is turned into a click on the button with this id, so it reaches the same handler as
  // "Close".
  SetEscapeId(wxID_CANCEL);

  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->Add(dontShow_, 0, wxALIGN_CENTER_VERTICAL);
  bottom->AddStretchSpacer();
  bottom->Add(close, 0);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticBitmap(this, wxID_ANY, TourHeadingBitmap()), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 7);
  top->Add(book_, 1, wxEXPAND | wxLEFT | wxRIGHT, 7);
  top->Add(bottom, 0, wxEXPAND | wxALL, 7);
  SetSizerAndFit(top);
  // Centring depends on the final size, so it follows SetSizerAndFit.
  CentreOnScreen();

  // The button, Escape and the close box all end here.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        OnClosing();
        EndModal(wxID_CANCEL);
      }, wxID_CANCEL);
  // The event is not skipped, so wxDialog's default close handling, which simulates a Cancel
  // click, does not run and OnClosing is called once.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    OnClosing();
    EndModal(wxID_CANCEL);
  });
}

// A failed save only warns. Nothing is returned, so the handlers go on to end the dialog.
void TourDlg::OnClosing() {
  if (!dontShow_->GetValue()) return;
  Status off = SwitchTourOff();
  if (!off.ok()) ShowWarning(this, wxString::FromUTF8(off.message() + " The tour will show at the next start."));
}

// EndModal is valid only while the modal loop runs, hence the check. Skip passes the event on, so
// the owner's own close handling still takes place.
void TourDlg::OnOwnerClose(wxCloseEvent& event) {
  if (IsModal()) EndModal(wxID_CANCEL);
  event.Skip();
}

bool ShowTourAtStart(wxWindow* owner) {
  if (!TourWanted()) return false;
  // Not the owner's child: the owner may be closed (by the window manager)
  // while the tour shows, and must not take the tour with it; its close
  // ends the tour first.
  TourDlg tour(nullptr);
  // The weak reference turns null if the owner is destroyed while the tour shows, so the Unbind
  // below never touches a dead window. With a null owner it is null from the start. Unbinding
  // matters for a surviving owner, because the handler points at `tour`, which dies on return.
  wxWeakRef<wxWindow> watched(owner);
  if (owner != nullptr) owner->Bind(wxEVT_CLOSE_WINDOW, &TourDlg::OnOwnerClose, &tour);
  tour.ShowModal();
  if (watched) watched->Unbind(wxEVT_CLOSE_WINDOW, &TourDlg::OnOwnerClose, &tour);
  return true;
}

}  // namespace kestrum::console
