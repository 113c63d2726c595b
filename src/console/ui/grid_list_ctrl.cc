/*
 * A report grid that ties each row to a caller's number and sizes columns to their texts. Columns
 * must be added before rows, since AddRow fills only the columns that exist, and FitColumns is
 * called after the rows are in place.
 */
#include "console/ui/grid_list_ctrl.h"

#include <algorithm>

namespace kestrum::console {

GridListCtrl::GridListCtrl(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxListCtrl(parent, id, wxDefaultPosition, size,
                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_THEME) {}

void GridListCtrl::AddColumn(const wxString& caption, int width) {
  // The widths were chosen for a smaller font than the desktop's: a caption
  // is never cut.
  const int needed = GetTextExtent(caption).GetWidth() + 24;
  // The larger width is remembered as the column's floor: a caption of 70 pixels needs 94, which
  // beats a requested 80.
  minWidths_.push_back(std::max(width, needed));
  InsertColumn(GetColumnCount(), caption, wxLIST_FORMAT_LEFT, minWidths_.back());
}

void GridListCtrl::FitColumns() {
  for (int c = 0; c < GetColumnCount() && static_cast<size_t>(c) < minWidths_.size(); ++c) {
    // Starting from the floor, not the current width, lets a column shrink again once its long
    // texts are gone.
    int width = minWidths_[c];
    for (long row = 0; row < GetItemCount(); ++row) {
      width = std::max(width, GetTextExtent(GetItemText(row, c)).GetWidth() + 16);
    }
    SetColumnWidth(c, width);
  }
}

void GridListCtrl::AddRow(const std::array<std::string, 4>& texts, long data) {
  // InsertItem sets the first column and returns the row that the remaining texts and the data go
  // to.
  const long row = InsertItem(GetItemCount(), wxString::FromUTF8(texts[0]));
  for (int c = 1; c < 4 && c < GetColumnCount(); ++c) SetItem(row, c, wxString::FromUTF8(texts[c]));
  SetItemData(row, data);
}

long GridListCtrl::SelectedData() const {
  const long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  return row < 0 ? -1 : static_cast<long>(GetItemData(row));
}

std::string GridListCtrl::Text(long row, int column) const { return GetItemText(row, column).utf8_string(); }

}  // namespace kestrum::console
