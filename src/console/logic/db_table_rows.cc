/*
 * Keeps the full table list together with a map from visible rows to entry indexes. Ticks and
 * moves arrive by row and are applied to the entries through that map, which is rebuilt after a
 * move because the indexes shift.
 */
#include "console/logic/db_table_rows.h"

#include <utility>

namespace kestrum::console {

DbTableRows::DbTableRows(std::vector<TableEntry> tables) : tables_(std::move(tables)) { MapRows(); }

void DbTableRows::MapRows() {
  rows_.clear();
  for (size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i].replColumnCount == 2) rows_.push_back(static_cast<int>(i));
  }
}

void DbTableRows::TakeTicks(const std::vector<bool>& ticks) {
  if (ticks.size() != rows_.size()) return;
  for (size_t r = 0; r < rows_.size(); ++r) tables_[rows_[r]].selected = ticks[r];
}

void DbTableRows::MoveEntry(int from, int to) {
  TableEntry entry = std::move(tables_[from]);
  // With entries A, B, C and rows only for A and C, MoveDown(0) calls MoveEntry(0, 3): A is taken
  // out and inserted at 2, giving B, C, A.
  tables_.erase(tables_.begin() + from);
  // Taking the entry out shifts the later positions down by one.
  tables_.insert(tables_.begin() + (to > from ? to - 1 : to), std::move(entry));
  MapRows();
}

int DbTableRows::MoveUp(int row) {
  if (row <= 0 || row >= RowCount()) return -1;
  MoveEntry(rows_[row], rows_[row - 1]);
  return row - 1;
}

int DbTableRows::MoveDown(int row) {
  if (row < 0 || row + 1 >= RowCount()) return -1;
  MoveEntry(rows_[row], rows_[row + 1] + 1);
  return row + 1;
}

}  // namespace kestrum::console
