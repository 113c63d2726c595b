#pragma once

#include <vector>

#include "console/logic/db_link_model.h"

namespace kestrum::console {

// The rows of the "DB Tables" check list over a job's table list: row r
// shows the r-th entry that has both replication columns; other entries
// have no row and are never changed through one.
class DbTableRows final {
 public:
  explicit DbTableRows(std::vector<TableEntry> tables = {});

  const std::vector<TableEntry>& Tables() const { return tables_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The entry that row `row` shows; row must be below RowCount().
  const TableEntry& Row(int row) const { return tables_.at(rows_.at(row)); }

  // Takes the list's ticks (one per row) into the entries; a tick list of
  // another length changes nothing.
  void TakeTicks(const std::vector<bool>& ticks);

  // Moves the table of `row` before the table of the row above: answers the
  // row it now stands in, or -1 when nothing moved (row 0, or no such row).
  int MoveUp(int row);
  // Moves the table of `row` after the table of the row below: answers the
  // row it now stands in, or -1 when nothing moved (last row, or no such
  // row).
  int MoveDown(int row);

 private:
  // Moves entry `from` to stand before the entry now at `to`.
  void MoveEntry(int from, int to);
  void MapRows();

  std::vector<TableEntry> tables_;
  std::vector<int> rows_;  // entry index of each row
};

}  // namespace kestrum::console
