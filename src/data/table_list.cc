/*
 * Keeps a job's ordered table list and brings it in line with what a database holds. Enumerate
 * reads the catalogue into a local vector and hands it to MergeCatalogue, which builds a whole new
 * list and swaps it in at the end, so a failed read leaves the old one in place. Names are
 * compared byte for byte: MergeCatalogue upper-cases the catalogue's names itself, while Add takes
 * a name as given.
 */
#include "data/table_list.h"

#include <memory>
#include <unordered_map>

#include "data/repl_columns.h"
#include "platform/text_field.h"

namespace kestrum {

std::string UpperCaseName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

int CTableList::Enumerate(CatalogueSource& conn) {
  // Clearing first leaves LastError empty whenever the answer is 0, also when the connection is
  // closed.
  error_.clear();
  if (!conn.IsConnected()) return 0;
  std::vector<CatalogueTable> catalogue;
  if (Status st = conn.ReadCatalogue(&catalogue); !st.ok()) {
    error_ = "the tables of the database cannot be read: " + st.message();
    return 1;
  }
  MergeCatalogue(catalogue);
  return 0;
}

std::string CTableList::GetName(int i) const {
  const CTableItem* item = items_.GetAt(i);
  return item ? item->name() : std::string();
}

void CTableList::SetSelected(int i, int selected) {
  if (CTableItem* item = items_.GetAt(i)) item->set_selected(selected);
}

int CTableList::IsSelected(int i) const {
  const CTableItem* item = items_.GetAt(i);
  return item ? item->selected() : 0;
}

int CTableList::ReplColumnCount(int i) const {
  const CTableItem* item = items_.GetAt(i);
  return item ? item->repl_column_count() : 0;
}

int CTableList::IndexOf(std::string_view name) const {
  for (int i = 0; i < items_.GetCount(); ++i) {
    if (items_.GetAt(i)->name() == name) return i;
  }
  return -1;
}

bool CTableList::Add(std::string_view name, int selected, int repl_column_count) {
  if (!FitsField(name, CTableItem::kNameWidth) || IndexOf(name) >= 0) return false;
  items_.Add(std::make_unique<CTableItem>(std::string(name), selected, repl_column_count));
  return true;
}

CTableList& CTableList::CopyFrom(const CTableList& other) {
  // Without this test, copying a list onto itself would empty it before the loop read anything.
  if (&other == this) return *this;
  items_.RemoveAll();
  for (int i = 0; i < other.GetCount(); ++i) Add(other.GetName(i), other.IsSelected(i), other.ReplColumnCount(i));
  return *this;
}

void CTableList::Move(int from, int to) {
  // In a list of four, Move(1, 3) takes item 1 out and puts it back at 2, before the former item
  // 3. A `to` of from or from + 1 leaves the order as it was.
  if (from < 0 || from >= GetCount() || to < 0 || to > GetCount()) return;
  std::unique_ptr<CTableItem> item = items_.TakeAt(from);
  // Taking the item out shifts the later positions down by one.
  items_.InsertAt(to > from ? to - 1 : to, std::move(item));
}

void CTableList::RemoveNonReplicable() {
  // The selected flag alone decides, not the replication column count. Running backwards keeps a
  // removal from shifting the positions still to be visited.
  for (int i = items_.GetCount() - 1; i >= 0; --i) {
    if (items_.GetAt(i)->selected() == 0) items_.RemoveAt(i);
  }
}

void CTableList::MergeCatalogue(const std::vector<CatalogueTable>& catalogue) {
  // The replicable tables of the catalogue, in its order, one per name.
  std::vector<std::unique_ptr<CTableItem>> found;
  std::unordered_map<std::string, size_t> by_name;
  for (const CatalogueTable& table : catalogue) {
    std::string name = UpperCaseName(table.name);
    // Names enter by_name only once a table has passed the tests below, so one that is not
    // replicable does not block a later one of the same name.
    if (!FitsField(name, CTableItem::kNameWidth) || by_name.count(name) > 0) continue;
    bool has_id = false;
    bool has_upd = false;
    bool fits = true;
    for (const CatalogueTable::Column& column : table.columns) {
      std::string column_name = UpperCaseName(column.name);
      fits = fits && FitsField(column_name, CTableItem::kNameWidth);
      has_id = has_id || column_name == kReplIdColumn;
      has_upd = has_upd || column_name == kReplUpdColumn;
    }
    if (!fits || !has_id || !has_upd) continue;
    auto item = std::make_unique<CTableItem>(name, 1, 2);
    for (const CatalogueTable::Column& column : table.columns)
      item->columns().Add(std::make_unique<CTableColumn>(UpperCaseName(column.name), column.type));
    by_name.emplace(name, found.size());
    found.push_back(std::move(item));
  }

  CItemArray<CTableItem> merged;
  std::vector<bool> placed(found.size(), false);
  for (int i = 0; i < items_.GetCount(); ++i) {
    const CTableItem* old = items_.GetAt(i);
    auto it = by_name.find(old->name());
    // A placed entry has been moved out and is null, so taking it again would put an empty item in
    // the list.
    if (it == by_name.end() || placed[it->second]) continue;
    placed[it->second] = true;
    found[it->second]->set_selected(old->selected());
    merged.Add(std::move(found[it->second]));
  }
  for (size_t k = 0; k < found.size(); ++k) {
    if (!placed[k]) merged.Add(std::move(found[k]));
  }
  // The old items go here, so pointers taken from GetAt before the merge must not be used after
  // it. An empty catalogue leaves an empty list.
  items_ = std::move(merged);
}

}  // namespace kestrum
