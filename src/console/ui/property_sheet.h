#pragma once

#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <optional>
#include <vector>

#include "console/logic/int_field.h"

namespace kestrum::console {

// Shows `text` as a warning over `parent` (one message box for every check).
void ShowWarning(wxWindow* parent, const wxString& text);

// A decimal entry with its spin button: the arrows (and the arrow keys)
// step the value within its range; Check reads what was typed.
class IntEntry final : public wxPanel {
 public:
  IntEntry(wxWindow* parent, wxWindowID id, IntRange range);
  void SetValue(int32_t value);
  // The value typed, or the message that says why it is none.
  Result<int32_t> Check() const;
  wxTextCtrl* Text() const { return text_; }
  wxSpinButton* Spin() const { return spin_; }
  // Enables or disables the entry; the spin button stays as it is.
  void EnableText(bool enable) { text_->Enable(enable); }

 private:
  void Step(int delta);

  IntRange range_;
  wxTextCtrl* text_;
  wxSpinButton* spin_;
};

// A page of a settings dialog: it fills its controls from the values it
// edits, checks them, and takes them back only after every page passed.
class PropertyPage : public wxPanel {
 public:
  PropertyPage(wxWindow* parent, const wxString& title);
  const wxString& Title() const { return title_; }
  // Values into the controls.
  virtual void LoadControls() = 0;
  // Checks every control; at the first bad value answers false, and with
  // `report` shows its message and puts the focus there.
  virtual bool CheckControls(bool report) = 0;
  // Controls into the values; called only after CheckControls passed.
  virtual void SaveControls() = 0;

 private:
  wxString title_;
};

// A dialog of property pages on tabs with OK and Cancel. OK checks every
// page first; a bad value keeps the dialog open on its page and nothing is
// written. Only then every page saves, and Apply writes the values out.
class PropertySheetDialog : public wxDialog {
 public:
  PropertySheetDialog(wxWindow* parent, const wxString& title);

  wxNotebook* Book() const { return book_; }
  // Adds `page` (made with Book() as parent) as the next tab.
  void AddPage(PropertyPage* page);
  // Lays the dialog out once every page is added.
  void FinishLayout();
  PropertyPage* Page(size_t index) const { return pages_.at(index); }
  // What OK does short of closing: checks every page (a bad value selects
  // its page, shows why and answers false, writing nothing), then saves
  // every page and applies; true when the dialog may close.
  bool CommitPages();
  size_t PageCount() const { return pages_.size(); }

 protected:
  // Writes the pages' values to what the dialog edits; false keeps the
  // dialog open (after showing why).
  virtual bool Apply() { return true; }

 private:
  void OnOk(wxCommandEvent& event);
  void OnPageChanging(wxBookCtrlEvent& event);

  wxNotebook* book_;
  std::vector<PropertyPage*> pages_;
};

}  // namespace kestrum::console
