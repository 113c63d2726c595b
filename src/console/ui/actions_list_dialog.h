#pragma once

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <optional>
#include <vector>

#include "console/logic/job_draft.h"

namespace kestrum::console {

// "Actions List": the action kinds under their categories (collapsed at
// first). OK or a double click on a kind chooses it; with a category or
// nothing selected the dialog stays open.
class ActionsListDlg final : public wxDialog {
 public:
  static constexpr int kTreeControl = 1023;

  ActionsListDlg(wxWindow* parent, const std::vector<PickerCategory>& categories);

  wxTreeCtrl* Tree() const { return tree_; }
  // The action-table row of the kind chosen; set only when the dialog ended
  // with OK.
  std::optional<int> ChosenRow() const { return chosen_; }
  // What OK does: with a kind selected, chooses it, ends the dialog with OK
  // and answers true; otherwise answers false and the dialog stays.
  bool Choose();

 private:
  wxTreeCtrl* tree_;
  std::optional<int> chosen_;
};

}  // namespace kestrum::console
