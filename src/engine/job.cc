/*
 * Converts a job to and from a JobRecord, the form in which Load and Save move it through a
 * stream. Load fills a separate record first, so a failed read leaves the job unchanged.
 */
#include "engine/job.h"

#include <utility>

#include "engine/state_stream.h"

namespace kestrum {

namespace {
// A table list for `databaseType` (0 ODBC, 1 DAO, 2 OLE DB); none for
// another type.
std::unique_ptr<CTableList> NewTableList(int32_t databaseType) {
  if (databaseType < 0 || databaseType > 2) return nullptr;
  return std::make_unique<CTableList>();
}
}  // namespace

CJob::CJob() = default;

CJob::~CJob() = default;

int CJob::Load(CStateStream& stream) {
  JobRecord record;
  if (record.Load(stream) != 0) return 1;
  SetFromRecord(std::move(record));
  return 0;
}

int CJob::Save(CStateStream& stream) const { return ToRecord().Save(stream); }

JobRecord CJob::ToRecord() const {
  JobRecord record;
  record.identity = GetIdentity();
  // The record owns its actions, so it gets clones and the job keeps its own.
  for (int i = 0; i < actions_.GetCount(); ++i) record.actions.push_back(actions_.GetAt(i)->Clone());
  record.settings = settings_;
  if (tableList_) {
    for (int i = 0; i < tableList_->GetCount(); ++i) {
      record.tables.push_back(
          StoredTable{tableList_->GetName(i), tableList_->ReplColumnCount(i), tableList_->IsSelected(i)});
    }
  }
  record.reserved = reserved_;
  return record;
}

void CJob::SetFromRecord(JobRecord record) {
  GetIdentity() = record.identity;
  actions_.RemoveAll();
  for (auto& action : record.actions) actions_.Add(std::move(action));
  settings_ = record.settings;
  // Needs the new settings, so it follows their assignment. For a type such as 3 the list is null:
  // the record's tables are dropped and a later ToRecord has none.
  tableList_ = NewTableList(settings_.databaseType);
  if (tableList_) {
    for (const StoredTable& table : record.tables) {
      // Add takes the selection before the column count, the reverse of the order in StoredTable.
      tableList_->Add(table.name, table.selected, table.replColumnCount);
    }
  }
  reserved_ = record.reserved;
}

}  // namespace kestrum
