/*
 * Keeps a tree control in step with the engine's reports. Apply sends each report to the handler
 * for its type, and the handlers find their tree items through nodes_, a map from node id to the
 * node's item and action items. The map and the tree have to change together: an entry whose item
 * was deleted would leave later reports and selection lookups with a dead item. SelectedNodeId
 * goes the other way, from an item through its stored number back to the map.
 */
#include "console/ui/kestrum_view.h"

#include "console/ui/art.h"

namespace kestrum::console {
namespace {

// The tree owns these objects and deletes each one with its item, so no code here frees them.
class ItemData final : public wxTreeItemData {
 public:
  explicit ItemData(long data) : value(data) {}
  long value;
};

}  // namespace

KestrumView::KestrumView(wxWindow* parent)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_THEME) {
  AssignImageList(MakeTreeImages());
  // The hidden root carries no ItemData, so ItemDataOf gives -1 for it.
  wxTreeItemId hidden = AddRoot("");
  servicesRoot_ = AppendItem(hidden, kServicesRootText, kImageServicesRoot, kImageServicesRoot, new ItemData(1));
  jobsRoot_ = AppendItem(hidden, kJobsRootText, kImageJobsRoot, kImageJobsRoot, new ItemData(2));
  // A right press selects the item under the mouse before any menu opens,
  // so the menu's commands act on the item that was clicked.
  Bind(wxEVT_RIGHT_DOWN, &KestrumView::OnRightDown, this);
}

KestrumView::~KestrumView() = default;

void KestrumView::OnRightDown(wxMouseEvent& event) {
  int flags = 0;
  wxTreeItemId hit = HitTest(event.GetPosition(), flags);
  if (hit.IsOk() && hit != GetSelection()) SelectItem(hit);
  event.Skip();
}

void KestrumView::Apply(const UiEvent& event) {
  std::visit(
      [this](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        // The last branch takes whatever is left over, so a new kind of report added to UiEvent
        // needs its own branch here or it ends up in Progress.
        if constexpr (std::is_same_v<T, NodeAdded>) {
          Add(e);
        } else if constexpr (std::is_same_v<T, NodeRemoved>) {
          Remove(e);
        } else if constexpr (std::is_same_v<T, ActionsChanged>) {
          SetActions(e.jobId, e.actions);
        } else if constexpr (std::is_same_v<T, NodeStateChanged>) {
          State(e);
        } else {
          Progress(e);
        }
      },
      event);
}

void KestrumView::Add(const NodeAdded& e) {
  auto found = nodes_.find(e.nodeId);
  if (found != nodes_.end()) {
    // A node of the same id still listed (its thread ended late): the new
    // one takes the id's item.
    Delete(found->second.item);
    nodes_.erase(found);
  }
  const wxTreeItemId parent = e.userJob ? jobsRoot_ : servicesRoot_;
  NodeItems items;
  items.userJob = e.userJob;
  items.item = AppendItem(parent, wxString::FromUTF8(e.name), e.image, e.image, new ItemData(e.nodeId));
  // Stored before SetActions is called, because SetActions looks the id up and would return
  // without adding anything.
  nodes_[e.nodeId] = items;
  SetActions(e.nodeId, e.actions);
  Expand(parent);
}

void KestrumView::Remove(const NodeRemoved& e) {
  auto found = nodes_.find(e.nodeId);
  if (found == nodes_.end()) return;
  Delete(found->second.item);  // its action items go with it
  nodes_.erase(found);
}

void KestrumView::SetActions(int jobId, const std::vector<std::string>& names) {
  auto found = nodes_.find(jobId);
  // A service gets no action items: a list sent for one is ignored, as is a list for an unknown
  // id.
  if (found == nodes_.end() || !found->second.userJob) return;
  NodeItems& items = found->second;
  // The list is replaced whole rather than compared, so every new item starts with the idle image.
  for (auto it = items.actions.rbegin(); it != items.actions.rend(); ++it) Delete(*it);
  items.actions.clear();
  for (size_t i = 0; i < names.size(); ++i) {
    // Three names get the item data 100, 101 and 102.
    items.actions.push_back(AppendItem(items.item, wxString::FromUTF8(names[i]), kImageActionIdle,
                                       kImageActionIdle, new ItemData(kActionDataBase + static_cast<long>(i))));
  }
}

void KestrumView::State(const NodeStateChanged& e) {
  auto found = nodes_.find(e.nodeId);
  if (found == nodes_.end()) return;
  const wxTreeItemId item = found->second.item;
  // The code serves directly as an image index. One outside the list leaves the old picture in
  // place, while the text below is still updated.
  if (e.code >= 0 && e.code < kTreeImageCount) {
    SetItemImage(item, e.code, wxTreeItemIcon_Normal);
    SetItemImage(item, e.code, wxTreeItemIcon_Selected);
  }
  if (found->second.userJob && e.name) SetItemText(item, wxString::FromUTF8(FormatJobText(*e.name, e.counters)));
}

void KestrumView::Progress(const ActionProgress& e) {
  auto found = nodes_.find(e.jobId);
  if (found == nodes_.end()) return;
  const auto& actions = found->second.actions;
  // An index the present list lacks, such as 3 when the job has two actions, is dropped instead of
  // being read past the end.
  if (e.actionIndex < 0 || static_cast<size_t>(e.actionIndex) >= actions.size()) return;
  const int image = e.running ? kImageActionRunning : kImageActionIdle;
  SetItemImage(actions[e.actionIndex], image, wxTreeItemIcon_Normal);
  SetItemImage(actions[e.actionIndex], image, wxTreeItemIcon_Selected);
}

std::optional<int> KestrumView::SelectedNodeId() const {
  const wxTreeItemId item = GetSelection();
  if (!item.IsOk() || item == servicesRoot_ || item == jobsRoot_) return std::nullopt;
  const long data = ItemDataOf(item);
  auto found = nodes_.find(static_cast<int>(data));
  // The numbers of different kinds of item can coincide: an action with index 5 carries 105, and
  // so would a node with id 105. Comparing the item itself with the one in the map tells them
  // apart, so the action yields no id.
  if (found == nodes_.end() || found->second.item != item) return std::nullopt;
  return static_cast<int>(data);
}

wxTreeItemId KestrumView::ItemOfNode(int id) const {
  auto found = nodes_.find(id);
  return found == nodes_.end() ? wxTreeItemId() : found->second.item;
}

std::vector<wxTreeItemId> KestrumView::ActionItems(int id) const {
  auto found = nodes_.find(id);
  return found == nodes_.end() ? std::vector<wxTreeItemId>() : found->second.actions;
}

long KestrumView::ItemDataOf(const wxTreeItemId& item) const {
  if (!item.IsOk()) return -1;
  auto* data = static_cast<ItemData*>(GetItemData(item));
  return data == nullptr ? -1 : data->value;
}

void KestrumView::ClearNodes() {
  // Deleting a node's item takes its action items along. The map is cleared only after the loop
  // that walks it.
  for (auto& [id, items] : nodes_) Delete(items.item);
  nodes_.clear();
}

}  // namespace kestrum::console
