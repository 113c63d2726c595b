/*
 * Shows action kinds in a tree under their categories and turns the user's selection into an
 * action-table row. The constructor fills the tree once and copies each kind into its item, so
 * nothing here refers to the caller's vector afterwards. OK and item activation both lead to
 * Choose(), the one place that records a row and ends the dialog.
 */
#include "console/ui/actions_list_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "console/ui/art.h"

namespace kestrum::console {
namespace {

// A category's item holds no kind; a kind's its id and table row.
class KindData final : public wxTreeItemData {
 public:
  explicit KindData(const PickerKind* k) : kind(k ? std::optional<PickerKind>(*k) : std::nullopt) {}
  std::optional<PickerKind> kind;
};

constexpr int kCategoryImage = 0;
constexpr int kKindImage = 1;

}  // namespace

ActionsListDlg::ActionsListDlg(wxWindow* parent, const std::vector<PickerCategory>& categories)
    : wxDialog(parent, wxID_ANY, "Actions List") {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "");
  tree_ = new wxTreeCtrl(box->GetStaticBox(), kTreeControl, wxDefaultPosition, FromDIP(wxSize(320, 330)),
                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_THEME);
  // AssignImageList gives the new list to the tree, which deletes it; SetImageList would leave
  // that to this class.
  tree_->AssignImageList(MakeActionPickerImages());
  const wxTreeItemId root = tree_->AddRoot("");
  for (const PickerCategory& category : categories) {
    const wxTreeItemId item = tree_->AppendItem(root, wxString::FromUTF8(category.name), kCategoryImage,
                                                kCategoryImage, new KindData(nullptr));
    for (const PickerKind& kind : category.kinds) {
      tree_->AppendItem(item, wxString::FromUTF8(kind.name), kKindImage, kKindImage, new KindData(&kind));
    }
  }
  box->Add(tree_, 1, wxEXPAND | wxALL, 5);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxEXPAND | wxALL, 7);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  SetSizerAndFit(top);
  CentreOnParent();

  // The event is not skipped, so the default OK handling, which would close the dialog, does not
  // run when Choose() refuses.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(); }, wxID_OK);
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
    // A category opens or closes as usual; a kind is chosen.
    if (!Choose()) event.Skip();
  });
}

bool ActionsListDlg::Choose() {
  const wxTreeItemId item = tree_->GetSelection();
  if (!item.IsOk()) return false;
  auto* data = static_cast<KindData*>(tree_->GetItemData(item));
  // Items for categories hold no kind, and a kind whose actionId is 0 or less is refused too;
  // chosen_ then keeps its earlier value.
  if (data == nullptr || !data->kind || data->kind->actionId <= 0) return false;
  chosen_ = data->kind->row;
  // EndModal may be called only while ShowModal runs, so otherwise just the return code is
  // recorded.
  if (IsModal()) {
    EndModal(wxID_OK);
  } else {
    SetReturnCode(wxID_OK);
  }
  return true;
}

}  // namespace kestrum::console
