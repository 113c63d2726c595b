#pragma once

#include <wx/listctrl.h>

#include <array>
#include <string>
#include <vector>

namespace kestrum::console {

// A report list with full-row selection and grid lines, one row selected at
// a time; each row carries a number (the index of the record it shows).
class GridListCtrl final : public wxListCtrl {
 public:
  GridListCtrl(wxWindow* parent, wxWindowID id, const wxSize& size);
  // Adds a left-aligned column at least `width` pixels wide, wider when its
  // caption needs it.
  void AddColumn(const wxString& caption, int width);
  // Widens each column to its widest text, never below its first width,
  // so that no text is cut.
  void FitColumns();
  // Appends a row of four texts carrying `data`.
  void AddRow(const std::array<std::string, 4>& texts, long data);
  // The data of the selected row; -1 without a selection.
  long SelectedData() const;
  // The text of row `row`, column `column`.
  std::string Text(long row, int column) const;

 private:
  std::vector<int> minWidths_;
};

}  // namespace kestrum::console
