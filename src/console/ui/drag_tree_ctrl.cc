/*
 * Shows the actions of a job draft as a flat tree and turns a drag into a move within that draft.
 * The draft holds the order and the tree is only a picture of it: a drop is translated into action
 * indexes, applied to the draft, and the items are then rebuilt. SetDraft has to come before
 * Refill for anything to appear.
 */
#include "console/ui/drag_tree_ctrl.h"

#include "console/logic/drop_decision.h"
#include "console/ui/art.h"
#include "console/ui/property_sheet.h"

namespace kestrum::console {
namespace {

class ActionData final : public wxTreeItemData {
 public:
  explicit ActionData(int i) : index(i) {}
  int index;
};

constexpr int kActionImage = 1;

}  // namespace

DragTreeCtrl::DragTreeCtrl(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_THEME) {
  AssignImageList(MakeActionListImages());
  // The hidden root must exist before Refill, which hangs the actions under it.
  AddRoot("");
  Bind(wxEVT_TREE_BEGIN_DRAG, &DragTreeCtrl::OnBeginDrag, this);
  Bind(wxEVT_TREE_END_DRAG, &DragTreeCtrl::OnEndDrag, this);
}

void DragTreeCtrl::Refill() {
  const wxTreeItemId root = GetRootItem();
  // Clearing comes before the null test, so a tree without a draft ends up empty instead of
  // showing old actions.
  DeleteChildren(root);
  if (draft_ == nullptr) return;
  const std::vector<std::string> names = draft_->ActionNames();
  for (size_t i = 0; i < names.size(); ++i) {
    AppendItem(root, wxString::FromUTF8(names[i]), kActionImage, kActionImage,
               new ActionData(static_cast<int>(i)));
  }
}

std::vector<wxTreeItemId> DragTreeCtrl::Items() const {
  std::vector<wxTreeItemId> items;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = GetFirstChild(GetRootItem(), cookie); c.IsOk(); c = GetNextChild(GetRootItem(), cookie)) {
    items.push_back(c);
  }
  return items;
}

std::optional<int> DragTreeCtrl::ActionIndex(const wxTreeItemId& item) const {
  if (!item.IsOk() || item == GetRootItem()) return std::nullopt;
  // The cast holds because Refill, which adds the items below the root, gives each an ActionData.
  auto* data = static_cast<ActionData*>(GetItemData(item));
  if (data == nullptr) return std::nullopt;
  return data->index;
}

void DragTreeCtrl::OnBeginDrag(wxTreeEvent& event) {
  dragged_ = wxTreeItemId();
  if (!ActionIndex(event.GetItem())) return;
  dragged_ = event.GetItem();
  // wxWidgets refuses a tree drag unless the handler allows it.
  event.Allow();
}

void DragTreeCtrl::OnEndDrag(wxTreeEvent& event) {
  if (!dragged_.IsOk()) return;
  // The index is read before dragged_ is cleared; clearing it here ends the drag on every later
  // path. A release over empty space gives no target index.
  const std::optional<int> dragged = ActionIndex(dragged_);
  dragged_ = wxTreeItemId();
  // The item under the mouse at release decides; an item merely passed
  // over on the way out of the list does not.
  const std::optional<ActionMove> move = DecideDrop(dragged.value_or(-1), ActionIndex(event.GetItem()));
  if (!move || draft_ == nullptr) return;
  Status moved = draft_->MoveAction(move->from, move->to);
  // Refilled in any case: the items' indexes follow the new order.
  Refill();
  if (!moved.ok()) ShowWarning(this, wxString::FromUTF8(moved.message()));
}

}  // namespace kestrum::console
