#pragma once

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <string>

#include "console/ui/actions_list_dialog.h"
#include "gui_support/modal_driver.h"

namespace kestrum::console {

// Selects the kind `name` under `category` in the "Actions List" `dialog`
// and presses OK. A kind the list lacks, or one its OK does not take, fails
// the test and cancels the list.
inline void PickKind(wxDialog* dialog, const std::string& category, const std::string& name) {
  auto* picker = dynamic_cast<ActionsListDlg*>(dialog);
  ASSERT_NE(picker, nullptr) << "the dialog is \"" << dialog->GetTitle().utf8_string() << "\"";
  wxTreeCtrl* tree = picker->Tree();
  wxTreeItemIdValue c1, c2;
  for (wxTreeItemId cat = tree->GetFirstChild(tree->GetRootItem(), c1); cat.IsOk();
       cat = tree->GetNextChild(tree->GetRootItem(), c1)) {
    if (tree->GetItemText(cat).utf8_string() != category) continue;
    for (wxTreeItemId kind = tree->GetFirstChild(cat, c2); kind.IsOk(); kind = tree->GetNextChild(cat, c2)) {
      if (tree->GetItemText(kind).utf8_string() != name) continue;
      tree->SelectItem(kind);
      test::PressButton(dialog, wxID_OK);
      if (picker->GetReturnCode() == wxID_OK) return;
      ADD_FAILURE() << "the Actions List's OK did not take " << name;
      test::PressButton(dialog, wxID_CANCEL);
      return;
    }
  }
  ADD_FAILURE() << "the Actions List has no " << name << " under " << category;
  test::PressButton(dialog, wxID_CANCEL);
}

}  // namespace kestrum::console
