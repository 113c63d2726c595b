#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/catalogue_table.h"
#include "platform/item_array.h"
#include "data/table_column.h"
#include "data/table_item.h"

namespace kestrum {


// A job's tables in the order they are exported and imported, each with its
// selected flag. Each back-end has its own list class (made by the table of
// back-ends); the catalogue comes from the connection. No name stands twice
// in a list.
class CTableList {
 public:
  CTableList() = default;
  virtual ~CTableList() = default;
  CTableList(const CTableList&) = delete;
  CTableList& operator=(const CTableList&) = delete;

  // Brings the list in line with the catalogue of `conn`: 0 when done, also
  // when it is not connected (the list is left as it is); 1 when the
  // catalogue could not be read (the list is then left as it was).
  [[nodiscard]] int Enumerate(CatalogueSource& conn);
  // Why the last Enumerate answered 1.
  const std::string& LastError() const { return error_; }

  int GetCount() const { return items_.GetCount(); }
  // Item i, or null when i is out of range.
  CTableItem* GetAt(int i) const { return items_.GetAt(i); }

  // Item i's name; empty when i is out of range.
  std::string GetName(int i) const;
  // Sets item i's selected flag; nothing when i is out of range.
  void SetSelected(int i, int selected);
  // Item i's selected flag; 0 when i is out of range.
  int IsSelected(int i) const;
  // How many replication columns item i has; 0 when i is out of range.
  int ReplColumnCount(int i) const;

  // Appends an item without columns, as the job set stores it. Refused
  // (false) when the name does not fit 39 bytes or is already listed.
  bool Add(std::string_view name, int selected, int repl_column_count);

  // Replaces this list's items by copies of `other`'s (name, selected flag,
  // count; no columns), in its order. Answers this list.
  CTableList& CopyFrom(const CTableList& other);

  // Moves item `from` to stand before the item now at position `to`
  // (Up: to = from - 1; Down: to = from + 2). Nothing happens when `from` is
  // out of range, `to` is below 0 or above the count.
  void Move(int from, int to);

  // Removes the items that are not selected.
  void RemoveNonReplicable();

 protected:
  // For a back-end's Enumerate, with the base tables and their columns in
  // catalogue order: afterwards the list holds exactly the replicable tables
  // (both replication columns, whatever their case). Tables already listed
  // keep their place and selected flag and get the catalogue's columns; new
  // ones follow, selected; tables gone from the catalogue, or no longer
  // replicable, are dropped. A table whose name, or one of whose column
  // names, does not fit 39 bytes once upper-cased is left out, as cutting
  // could make two names one; of names equal once upper-cased the first
  // replicable one is kept.
  void MergeCatalogue(const std::vector<CatalogueTable>& catalogue);

 private:
  int IndexOf(std::string_view name) const;

  CItemArray<CTableItem> items_;
  std::string error_;
};

// `text` with ASCII letters upper-cased; other bytes (UTF-8 included) kept.
std::string UpperCaseName(std::string_view text);

}  // namespace kestrum
