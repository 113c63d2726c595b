#pragma once

#include <wx/button.h>

#include "console/logic/job_draft.h"
#include "console/ui/drag_tree_ctrl.h"
#include "console/ui/property_sheet.h"

namespace kestrum::console {

// "Processing": the job's actions in order. "Add" picks a kind in the
// "Actions List" and shows its settings dialog, "Remove" drops the selected
// action, "Edit" (or a double click) shows the selected action's settings,
// and a drag moves an action. Every command changes the working copy at
// once; a command without a selected action does nothing.
class UserJobPropPage final : public PropertyPage {
 public:
  static constexpr int kTreeControl = 1023;
  static constexpr int kAddButton = 1019;
  static constexpr int kRemoveButton = 1020;
  static constexpr int kEditButton = 1037;

  UserJobPropPage(wxWindow* parent, JobDraft& draft);

  // The action list is shown anew; nothing to check or save: the commands
  // change the working copy themselves.
  void LoadControls() override { tree_->Refill(); }
  bool CheckControls(bool) override { return true; }
  void SaveControls() override {}

  DragTreeCtrl* Tree() const { return tree_; }

  // The buttons' commands.
  void AddAction();
  void RemoveAction();
  void EditAction();

 private:
  // Runs a command; an error or exception is shown, never let through.
  void Guarded(void (UserJobPropPage::*command)());

  JobDraft& draft_;
  DragTreeCtrl* tree_;
};

}  // namespace kestrum::console
