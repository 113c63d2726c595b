#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "platform/item_array.h"
#include "data/table_column.h"

namespace kestrum {

// One table of a job's list: its upper-case name (under 40 bytes), its
// columns as the catalogue gave them, whether the job replicates it, and how
// many of VOREPL_ID and VOREPL_UPD it has (2: replicable).
class CTableItem final {
 public:
  static constexpr size_t kNameWidth = 40;

  // An item without columns; the list checks that `name` fits.
  CTableItem(std::string name, int selected, int repl_column_count)
      : name_(std::move(name)), selected_(selected), repl_column_count_(repl_column_count) {}

  const std::string& name() const { return name_; }
  int selected() const { return selected_; }
  void set_selected(int selected) { selected_ = selected; }
  int repl_column_count() const { return repl_column_count_; }
  const CItemArray<CTableColumn>& columns() const { return columns_; }
  CItemArray<CTableColumn>& columns() { return columns_; }

 private:
  std::string name_;
  int selected_;
  int repl_column_count_;
  CItemArray<CTableColumn> columns_;
};

}  // namespace kestrum
