#pragma once

#include <wx/treectrl.h>

#include <map>
#include <optional>
#include <vector>

#include "console/logic/ui_event.h"

namespace kestrum::console {

// The tree of built-in services and jobs with their actions. It owns its
// items: the engine's reports (UiEvent) add, change and remove them, on the
// console's thread. A node's item holds the node id, an action's item its
// index plus 100, the roots 1 and 2.
class KestrumView final : public wxTreeCtrl {
 public:
  static constexpr const char* kServicesRootText = "Build-in Services";
  static constexpr const char* kJobsRootText = "Jobs";
  static constexpr long kActionDataBase = 100;

  explicit KestrumView(wxWindow* parent);
  ~KestrumView() override;

  // Applies one report of the engine.
  void Apply(const UiEvent& event);
  // The id of the node whose item is selected; none for a root, an action
  // or no selection.
  std::optional<int> SelectedNodeId() const;
  // The item of node `id`, or an invalid item.
  wxTreeItemId ItemOfNode(int id) const;
  // The action items of job `id`, in action order.
  std::vector<wxTreeItemId> ActionItems(int id) const;
  wxTreeItemId ServicesRoot() const { return servicesRoot_; }
  wxTreeItemId JobsRoot() const { return jobsRoot_; }
  // The item data of `item` (node id, action index + 100, 1 or 2); -1 none.
  long ItemDataOf(const wxTreeItemId& item) const;
  // Forgets every node and action item; the roots stay.
  void ClearNodes();

 private:
  struct NodeItems {
    wxTreeItemId item;
    bool userJob = false;
    std::vector<wxTreeItemId> actions;
  };

  void Add(const NodeAdded& e);
  void Remove(const NodeRemoved& e);
  void SetActions(int jobId, const std::vector<std::string>& names);
  void State(const NodeStateChanged& e);
  void Progress(const ActionProgress& e);
  void OnRightDown(wxMouseEvent& event);

  wxTreeItemId servicesRoot_;
  wxTreeItemId jobsRoot_;
  std::map<int, NodeItems> nodes_;
};

}  // namespace kestrum::console
