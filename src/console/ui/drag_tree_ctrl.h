#pragma once

#include <wx/treectrl.h>

#include <optional>

#include "console/logic/job_draft.h"

namespace kestrum::console {

// A job's actions as a one-level tree, in order, each item holding its
// action's index. Dragging an item and releasing it over another moves the
// action right after that one; released over no item, it moves nothing.
class DragTreeCtrl final : public wxTreeCtrl {
 public:
  DragTreeCtrl(wxWindow* parent, wxWindowID id);

  // The job whose actions the tree shows; not owned, set before Refill.
  void SetDraft(JobDraft* draft) { draft_ = draft; }
  // Rebuilds the items from the job's actions.
  void Refill();
  // The items in order (the hidden root's children).
  std::vector<wxTreeItemId> Items() const;
  // The action index `item` holds; none for no item.
  std::optional<int> ActionIndex(const wxTreeItemId& item) const;
  // The selected action's index; none without a selection.
  std::optional<int> SelectedAction() const { return ActionIndex(GetSelection()); }
  // Whether a drag is under way.
  bool Dragging() const { return dragged_.IsOk(); }

 private:
  void OnBeginDrag(wxTreeEvent& event);
  void OnEndDrag(wxTreeEvent& event);

  JobDraft* draft_ = nullptr;
  wxTreeItemId dragged_;
};

}  // namespace kestrum::console
