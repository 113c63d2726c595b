#include "data/repl_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <unordered_set>

#include "data/date_time_value.h"
#include "data/exchange_file_reader.h"
#include "data/exchange_file_writer.h"
#include "data/id_index_reader.h"
#include "data/id_index_writer.h"
#include "data/repl_columns.h"
#include "data/vo_db_exp.h"
#include "data/repl_counters.h"
#include "platform/file_util.h"

namespace kestrum {

namespace {

// The new id index is written here and renamed into place once complete,
// so that a commit can never install a partial one, even after a crash.
std::string PartPath(const std::string& path) { return path + ".part"; }

// Column names compare as databases compare them: without regard to case.
bool SameColumnName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

bool IsTwoDigitDatabaseId(const std::string& id) {
  return id.size() == 2 && id[0] >= '0' && id[0] <= '9' && id[1] >= '0' && id[1] <= '9';
}

CReplTable::CReplTable(ReplTransactions& transactions, ReplStatistics& statistics)
    : transactions_(transactions), statistics_(statistics) {}

CReplTable::~CReplTable() {
  if (new_index_) {
    (void)new_index_->Close();
    std::remove(new_index_->path().c_str());
  }
}

void CReplTable::Attach(const std::string& idIndexPath, ReplCounters* counters) {
  id_index_path_ = idIndexPath;
  new_id_index_path_ = idIndexPath + "_";
  counters_ = counters;
  error_.clear();
  since_time_.clear();
  noted_ids_.clear();
  imported_index_path_.clear();
  imported_index_bytes_.clear();
  ClearTable();
}

void CReplTable::AttachFiles(ExchangeFileWriter* writer, const std::string& idIndexPath, ReplCounters* counters) {
  writer_ = writer;
  reader_ = nullptr;
  Attach(idIndexPath, counters);
}

void CReplTable::AttachFiles(const ExchangeFileReader* reader, const std::string& idIndexPath,
                             ReplCounters* counters) {
  writer_ = nullptr;
  reader_ = reader;
  Attach(idIndexPath, counters);
}

void CReplTable::ClearTable() {
  columns_.clear();
  old_ids_.Clear();
  current_ids_.Clear();
  current_ids_read_ = false;
  section_ = nullptr;
}

int CReplTable::Fail(const std::string& why) {
  error_ = why;
  return 1;
}

int CReplTable::Check(const Status& status, const std::string& what, int code) {
  if (status.ok()) return 0;
  if (status.code() == kDatabaseFault) throw CvoDBExp(what + status.message(), code);
  return Fail(status.message());
}

int CReplTable::TableToFile(const std::string& name, const std::string& since, const std::string& databaseId) {
  struct Cleanup {
    CReplTable* t;
    ~Cleanup() {
      t->CloseTable();
      t->ClearTable();
    }
  } cleanup{this};
  error_.clear();
  if (writer_ == nullptr) return Fail("no exchange file is open for writing");
  ClearTable();
  // Ids are given first, so that the rows given one now are among the
  // current ids and enter the new id index: their later deletion is sent.
  if (int r = ReIndex(name, databaseId); r != 0) return r;
  if (int r = FetchDelIndex(name); r != 0) return r;
  if (int r = ReadIdIndex(name); r != 0 && r != 2) return r;
  old_ids_.Subtract(current_ids_);
  if (OpenEx(name, since) != 0) {
    if (error_.empty()) error_ = "the changed rows of table " + name + " cannot be read";
    return 1;
  }
  if (Status st = writer_->BeginSection(name, columns_, since); !st.ok()) return Fail(st.message());
  if (Status st = writer_->WriteDeletedIds(old_ids_); !st.ok()) return Fail(st.message());
  if (int r = TableToFileEx(); r != 0) return r;
  if (Status st = writer_->EndSection(); !st.ok()) return Fail(st.message());
  return WriteIdIndex(name);
}

int CReplTable::FileToTable(const std::string& name) {
  struct Cleanup {
    CReplTable* t;
    ~Cleanup() {
      t->CloseTable();
      t->ClearTable();
    }
  } cleanup{this};
  error_.clear();
  if (reader_ == nullptr) return Fail("no exchange file is open for reading");
  ClearTable();
  section_ = reader_->FindSection(name);
  if (section_ == nullptr) {
    error_ = "the exchange file holds no section for table " + name + ", which this job replicates";
    return -1;
  }
  columns_ = section_->columns();
  // A column named twice would be stored from one value and matched by the
  // other: the row could land under one id and be indexed under another.
  for (size_t i = 0; i < columns_.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (SameColumnName(columns_[i].name, columns_[j].name))
        return Fail("the section of table " + name + " names the column " + columns_[i].name +
                    " twice; table " + name + " is refused");
    }
  }
  int idIndex = -1;
  int updIndex = -1;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].name == kReplIdColumn) idIndex = static_cast<int>(i);
    if (columns_[i].name == kReplUpdColumn) updIndex = static_cast<int>(i);
  }
  // A section without rows carries no columns; one with rows must carry
  // both, or no row could be matched or dated.
  if (!columns_.empty() && (idIndex < 0 || updIndex < 0))
    return Fail("the section of table " + name + " lacks the column " +
                (idIndex < 0 ? kReplIdColumn : kReplUpdColumn));
  for (int32_t id : section_->DeletedIds()) old_ids_.Add(id);
  if (int r = FileToTableEx(name, idIndex, updIndex); r != 0) return r;
  since_time_ = section_->since_time();
  return 0;
}

void CReplTable::Close() {
  CloseTable();
  if (new_index_) {
    // Not finished: the export failed, and its index must not be installed.
    (void)new_index_->Close();
    std::remove(new_index_->path().c_str());
    new_index_.reset();
  }
  ClearTable();
}

int CReplTable::WriteIdIndex(const std::string& name) {
  if (!new_index_) new_index_ = std::make_unique<IdIndexWriter>(PartPath(new_id_index_path_));
  if (Status st = new_index_->WriteTable(name, current_ids_); !st.ok())
    return Fail("the new id index cannot be written: " + st.message());
  return 0;
}

int CReplTable::ReadIdIndex(const std::string& name) {
  Result<std::unique_ptr<IdIndexReader>> index = IdIndexReader::Open(id_index_path_);
  if (!index.ok()) {
    if (index.status().code() == ENOENT) return 2;
    // Read as empty, a damaged index would hide every deletion since.
    return Fail("the id index " + id_index_path_ + " cannot be read: " + index.status().message() +
                "; if it is damaged, remove it (the deletions since the last export are then not sent)");
  }
  return (*index)->ReadTable(name, &old_ids_) ? 0 : 2;
}

Status CReplTable::FinishIdIndex() {
  if (!new_index_) return Status::Ok();
  const std::string part = new_index_->path();
  Status st = new_index_->Close();
  bool created = new_index_->created();
  new_index_.reset();
  if (!created) return Status::Ok();
  if (st.ok() && std::rename(part.c_str(), new_id_index_path_.c_str()) != 0)
    st = Status::FromErrno("rename " + part + " to " + new_id_index_path_, errno);
  if (!st.ok()) {
    std::remove(part.c_str());
    return Status::Error("the new id index cannot be written: " + st.message(), st.code());
  }
  return Status::Ok();
}

Status CReplTable::PrepareImportedIds() {
  imported_index_path_.clear();
  imported_index_bytes_.clear();
  if (noted_ids_.empty()) return Status::Ok();
  const std::string target = Exists(new_id_index_path_) ? new_id_index_path_ : id_index_path_;
  std::string bytes;
  std::unique_ptr<IdIndexReader> index;
  if (Exists(target)) {
    Result<std::unique_ptr<IdIndexReader>> opened = IdIndexReader::Open(target);
    if (!opened.ok()) {
      const bool damaged = opened.status().code() == IdIndexReader::kMalformed;
      return Status::Error("the id index " + target + " cannot be read: " + opened.status().message() +
                           (damaged ? "; if it is damaged, remove it" : ""));
    }
    index = std::move(*opened);
    bytes = index->bytes();
  } else {
    bytes = IdIndexHead(noted_ids_.begin()->first);
  }
  // A later block of the same name takes the place of an earlier one, so
  // each table's ids, old and new, are appended as one block.
  for (const auto& [name, ids] : noted_ids_) {
    CIdSet all;
    if (index) index->ReadTable(name, &all);
    for (int32_t id : ids) all.Add(id);
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
      return Status::Error("the id index " + target + " would pass 2 GiB", EFBIG);
    if (!AppendIdIndexBlock(&bytes, static_cast<int32_t>(bytes.size()), name, all))
      return Status::Error("the id index " + target + " cannot be written: the ids of table " + name +
                           " changed while written");
  }
  imported_index_path_ = target;
  imported_index_bytes_ = std::move(bytes);
  return Status::Ok();
}

Status CReplTable::InstallImportedIds() {
  if (imported_index_path_.empty()) return Status::Ok();
  Status st = WriteFileAtomically(imported_index_path_, imported_index_bytes_, 0644);
  imported_index_path_.clear();
  imported_index_bytes_.clear();
  noted_ids_.clear();
  return st;
}

int CReplTable::CommitIdIndex() {
  if (std::rename(new_id_index_path_.c_str(), id_index_path_.c_str()) != 0) {
    error_ = Status::FromErrno("move " + new_id_index_path_ + " over " + id_index_path_, errno).message();
    return 1;
  }
  return 0;
}

int CReplTable::NextReplId(const std::string& name, int count, int floor) {
  if (counters_ == nullptr) throw CvoDBExp("the id counter of table " + name + " cannot be raised: the job has no counters", 11);
  if (floor > 0) {
    Result<int> stored = counters_->Read(name);
    if (!stored.ok())
      throw CvoDBExp("the id counter of table " + name + " cannot be read: " + stored.status().message(), 11);
    // Raised by the difference, so that the raise never lowers what another
    // reservation made meanwhile.
    if (*stored < floor) {
      Result<int> raised = counters_->Increment(name, floor - *stored);
      if (!raised.ok())
        throw CvoDBExp("the id counter of table " + name + " cannot be raised: " + raised.status().message(), 11);
    }
  }
  Result<int> last = counters_->Increment(name, count);
  if (!last.ok())
    throw CvoDBExp("the id counter of table " + name + " cannot be raised: " + last.status().message(), 11);
  return *last - count + 1;
}

int32_t CReplTable::MakeReplId(int counter, const std::string& databaseId) {
  if (!IsTwoDigitDatabaseId(databaseId))
    throw CvoDBExp("the database id \"" + databaseId + "\" is not two decimal digits", 11);
  const int db = (databaseId[0] - '0') * 10 + (databaseId[1] - '0');
  const int64_t id = static_cast<int64_t>(counter) * 100 + db;
  if (counter <= 0 || id > INT32_MAX)
    throw CvoDBExp("the id counter has reached " + std::to_string(counter) + ", which with database id " +
                       databaseId + " gives an id beyond 2147483647; new rows cannot be given ids",
                   11);
  return static_cast<int32_t>(id);
}

int CReplTable::IdFloor(const std::string& name, const std::string& databaseId, int* floor, CIdSet* present) {
  // A counter lost, or restored from an old copy, would hand out ids that
  // rows of this database already carry: the highest of them is the floor.
  if (int r = Check(CollectIds(name, present), "table " + name + ": the ids cannot be read: ", 16); r != 0) return r;
  const int32_t own = (databaseId[0] - '0') * 10 + (databaseId[1] - '0');
  *floor = 0;
  present->Reset();
  for (int32_t id = present->Next(); id != -1; id = present->Next()) {
    if (id % 100 == own && id / 100 > *floor) *floor = id / 100;
  }
  return 0;
}

Result<std::optional<size_t>> CReplTable::CountRowsForOneStatement(const std::string&) {
  return std::optional<size_t>();
}

Result<bool> CReplTable::GiveIdsInOneStatement(int32_t, size_t) { return false; }

int CReplTable::ReIndexInOneStatement(const std::string& name, const std::string& databaseId, bool* done) {
  *done = false;
  Result<std::optional<size_t>> count = CountRowsForOneStatement(name);
  if (int r = Check(count.status(), "table " + name + ": rows cannot be given ids: ", 11); r != 0) return r;
  if (!count->has_value()) return 0;
  *done = true;
  if (**count == 0) return 0;
  int floor = 0;
  CIdSet present;
  if (int r = IdFloor(name, databaseId, &floor, &present); r != 0) return r;
  const int rows = static_cast<int>(**count);
  const int first = NextReplId(name, rows, floor);
  const int32_t firstId = MakeReplId(first, databaseId);
  (void)MakeReplId(first + rows - 1, databaseId);  // refuses a block past the id's range
  if (Status st = transactions_.BeginTrans(); !st.ok())
    return Fail("a transaction cannot be started to give ids: " + st.message());
  try {
    Result<bool> given = GiveIdsInOneStatement(firstId, **count);
    if (given.ok() && *given) {
      if (Status st = transactions_.Commit(); st.ok()) {
        // The table's ids are now those read for the floor and the whole
        // block just given: FetchDelIndex need not read them again.
        for (int k = 0; k < rows; ++k) present.Add(MakeReplId(first + k, databaseId));
        current_ids_ = std::move(present);
        current_ids_read_ = true;
        return 0;
      }
    }
  } catch (...) {
    (void)transactions_.Rollback();
    throw;
  }
  // The rows changed under the statement, or it failed: undone, they take
  // their ids by key, where a failure names its row. The block reserved is
  // left unused, as counter values need only never repeat.
  (void)transactions_.Rollback();
  *done = false;
  return 0;
}

int CReplTable::ReIndex(const std::string& name, const std::string& databaseId) {
  (void)MakeReplId(1, databaseId);  // refuses a database id that is not two digits
  bool done = false;
  if (int r = ReIndexInOneStatement(name, databaseId, &done); r != 0 || done) return r;
  Result<std::vector<ReplRowKey>> rows = FindRowsWithoutId(name);
  if (int r = Check(rows.status(), "table " + name + ": rows cannot be given ids: ", 11); r != 0) return r;
  if (rows->empty()) return 0;
  int floor = 0;
  CIdSet present;
  if (int r = IdFloor(name, databaseId, &floor, &present); r != 0) return r;
  // One block of counter values for all rows, so that the counter is
  // written once per table, not once per row.
  const int first = NextReplId(name, static_cast<int>(rows->size()), floor);
  if (Status st = transactions_.BeginTrans(); !st.ok())
    return Fail("a transaction cannot be started to give ids: " + st.message());
  try {
    std::vector<int32_t> ids;
    const size_t batch = std::max<size_t>(IdBatchRows(), 1);
    for (size_t at = 0; at < rows->size(); at += batch) {
      const size_t count = std::min(batch, rows->size() - at);
      ids.clear();
      for (size_t r = 0; r < count; ++r) ids.push_back(MakeReplId(first + static_cast<int>(at + r), databaseId));
      Status st = SetRowIds(std::span<const ReplRowKey>(rows->data() + at, count), ids);
      if (!st.ok()) st = RetryOneByOne(*rows, at, batch, first, databaseId);
      if (!st.ok()) {
        (void)transactions_.Rollback();
        return Check(st, "table " + name + ": rows cannot be given ids: ", 11);
      }
    }
  } catch (...) {
    (void)transactions_.Rollback();
    throw;
  }
  if (Status st = transactions_.Commit(); !st.ok()) {
    (void)transactions_.Rollback();
    return Fail("the new ids of table " + name + " cannot be committed: " + st.message());
  }
  return 0;
}

namespace {

// A row's key as a message shows it: each value quoted and cut short,
// binary ones by their size.
std::string KeyText(const ReplRowKey& row) {
  std::string text;
  for (const ReplRowKey::Value& v : row.values) {
    if (!text.empty()) text += ", ";
    if (v.binary) {
      text += std::to_string(v.bytes.size()) + " bytes";
    } else {
      text.append("\"").append(v.bytes, 0, 40).append(v.bytes.size() > 40 ? "...\"" : "\"");
    }
  }
  return "(" + text + ")";
}

}  // namespace

Status CReplTable::RetryOneByOne(const std::vector<ReplRowKey>& rows, size_t at, size_t batch, int first,
                                 const std::string& databaseId) {
  // A failed statement may have ended the transaction or left it unusable.
  (void)transactions_.Rollback();
  if (Status st = transactions_.BeginTrans(); !st.ok())
    return Status::Error("a transaction cannot be started to give ids: " + st.message(), st.code());
  std::vector<int32_t> ids;
  for (size_t done = 0; done < at; done += batch) {
    ids.clear();
    for (size_t r = 0; r < batch; ++r) ids.push_back(MakeReplId(first + static_cast<int>(done + r), databaseId));
    if (Status st = SetRowIds(std::span<const ReplRowKey>(rows.data() + done, batch), ids); !st.ok())
      return st;
  }
  const size_t end = std::min(rows.size(), at + batch);
  for (size_t r = at; r < end; ++r) {
    const int32_t id = MakeReplId(first + static_cast<int>(r), databaseId);
    if (Status st = SetRowId(rows[r], id); !st.ok())
      return Status::Error("the row with the key " + KeyText(rows[r]) + " cannot be given the id " +
                               std::to_string(id) + ": " + st.message(),
                           st.code());
  }
  return Status::Ok();
}

int CReplTable::FetchDelIndex(const std::string& name) {
  if (current_ids_read_) return 0;
  return Check(CollectIds(name, &current_ids_), "table " + name + ": the ids cannot be read: ", 16);
}

int CReplTable::OpenEx(const std::string& name, const std::string& since) {
  Result<std::vector<ExchangeColumn>> columns = OpenChangedRows(name, since);
  if (int r = Check(columns.status(), "table " + name + ": the changed rows cannot be read: ", 12); r != 0) return r;
  columns_ = std::move(*columns);
  return 0;
}

int CReplTable::TableToFileEx() {
  return Check(StreamChangedRows(*writer_), "the changed rows cannot be read: ", 16);
}

namespace {

// A file's value for a message: control bytes as \xNN.
std::string Quoted(const ExchangeValue& value) {
  if (!value) return "NULL";
  std::string shown;
  for (unsigned char c : value->substr(0, 40)) {
    if (c >= 0x20 && c != 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return "\"" + shown + (value->size() > 40 ? "...\"" : "\"");
}

}  // namespace

// A VOREPL_ID text of the file as an id: a decimal number from 1 to
// 2147483647, or nothing.
std::optional<int32_t> CReplTable::FileRowId(const ExchangeValue& value) const {
  if (!value || value->empty() || value->size() > 10) return std::nullopt;
  int64_t n = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n <= 0 || n > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(n);
}

int CReplTable::FileToTableEx(const std::string& name, int idIndex, int updIndex) {
  const std::string what = "table " + name + ": the exchange file cannot be applied: ";
  if (int r = Check(PrepareApply(name, columns_), what, 14); r != 0) return r;
  // Every row's replication values are checked before any row is touched:
  // a file that another database type wrote is refused as a whole.
  if (!columns_.empty()) {
    std::vector<ExchangeValue> row;
    ExchangeRowCursor rows = section_->Rows();
    while (rows.Next(&row)) {
      // The time first: a file of another database type fails here, with
      // the reason that says so, whatever its ids look like.
      if (row[updIndex] && !IsOwnTimeText(*row[updIndex]))
        return Fail("a row of the exchange file has the VOREPL_UPD " + Quoted(row[updIndex]) +
                    ", which this node's database type does not write; the file was probably written by a node "
                    "of another database type, and table " + name + " is refused");
      if (!FileRowId(row[idIndex]))
        return Fail("a row of the exchange file has the VOREPL_ID " + Quoted(row[idIndex]) +
                    ", which is no id; table " + name + " is refused");
    }
  }
  std::vector<int32_t> deleted;
  old_ids_.Reset();
  for (int32_t id = old_ids_.Next(); id != -1; id = old_ids_.Next()) {
    deleted.push_back(id);
    if (deleted.size() == kDeleteBatchRows) {
      if (int r = ApplyDeletions(deleted, what); r != 0) return r;
      deleted.clear();
    }
  }
  if (int r = ApplyDeletions(deleted, what); r != 0) return r;
  if (columns_.empty()) return 0;

  // The rows go in batches: one lookup of their stored times, the decision
  // here, then the inserts and updates of the batch. A batch never holds an
  // id twice, so that a row repeated in the file meets the row its first
  // occurrence left, as it would row by row.
  std::vector<PendingRow> batch;
  std::unordered_set<int32_t> inBatch;
  size_t batchBytes = 0;
  std::vector<ExchangeValue> row;
  ExchangeRowCursor rows = section_->Rows();
  int64_t position = 0;
  while (rows.Next(&row)) {
    const int32_t id = *FileRowId(row[idIndex]);
    size_t bytes = 0;
    for (const ExchangeValue& v : row) bytes += v ? v->size() : 0;
    // A batch holds at least one row, however large.
    const bool full = batch.size() == kApplyBatchRows || (!batch.empty() && batchBytes + bytes > kApplyBatchBytes);
    if (!inBatch.insert(id).second || full) {
      if (int r = ApplyBatch(name, batch, updIndex, what); r != 0) return r;
      batch.clear();
      inBatch.clear();
      inBatch.insert(id);
      batchBytes = 0;
    }
    batch.push_back({++position, {id, row}});
    batchBytes += bytes;
  }
  return ApplyBatch(name, batch, updIndex, what);
}

int CReplTable::ApplyDeletions(const std::vector<int32_t>& ids, const std::string& what) {
  if (ids.empty()) return 0;
  if (int r = Check(SetSavepoint(), what, 14); r != 0) return r;
  Status st = DeleteRows(ids);
  if (!st.ok()) {
    // Again id by id, to name the one that cannot be deleted.
    if (!RollbackToSavepoint().ok()) return Check(st, what, 14);
    for (int32_t id : ids) {
      if (int r = Check(DeleteRows({id}), what + "the row with VOREPL_ID " + std::to_string(id) +
                                              " cannot be deleted: ", 14);
          r != 0)
        return r;
    }
  }
  if (int r = Check(ReleaseSavepoint(), what, 14); r != 0) return r;
  // Counted per id received, whether a row had it or not.
  statistics_.RowsDeleted += static_cast<int>(ids.size());
  return 0;
}

int CReplTable::ApplyBatch(const std::string& name, std::vector<PendingRow>& batch, int updIndex,
                           const std::string& what) {
  if (batch.empty()) return 0;
  std::vector<int32_t> ids;
  ids.reserve(batch.size());
  for (const PendingRow& p : batch) ids.push_back(p.row.id);
  std::unordered_map<int32_t, std::string> stored;
  if (int r = Check(FindUpdateTimes(ids, &stored), what, 14); r != 0) return r;

  const char* format = TimeFormat();
  std::vector<ApplyRow> inserts;
  std::vector<ApplyRow> updates;
  // In file order, what each row of the batch does: its position in the
  // file, true to insert or false to update, and its place among those;
  // rows passed over are left out. The rows are moved, not copied: the
  // batch is not read again.
  struct Decision {
    int64_t position;
    bool insert;
    size_t at;
  };
  std::vector<Decision> order;
  order.reserve(batch.size());
  std::vector<int32_t>& noted = noted_ids_[name];
  // Rows of one change carry the same times: each text is read as a time
  // only where it differs from the row before's. (An empty text and the
  // invalid value read alike.)
  std::string storedText, fileText;
  bool fileNull = true;
  CDateTimeValue storedTime, fileTime;
  for (PendingRow& p : batch) {
    // Every row of the file is present once this import is committed,
    // whether it was inserted, updated or already there: each id is noted
    // for the id index, so that an import run again after a crash (which
    // inserts nothing) still gets them there.
    noted.push_back(p.row.id);
    auto found = stored.find(p.row.id);
    if (found == stored.end()) {
      order.push_back({p.position, true, inserts.size()});
      inserts.push_back(std::move(p.row));
      continue;
    }
    // A stored time that is NULL reads as empty: any valid time is later.
    if (found->second != storedText) {
      storedText = found->second;
      storedTime.Parse(storedText.c_str(), format);
    }
    const ExchangeValue& upd = p.row.values[updIndex];
    const std::string_view raw = upd ? *upd : std::string_view();
    if (raw != fileText || fileNull != !upd) {
      fileText.assign(raw);
      fileNull = !upd;
      fileTime.Parse((upd ? FileTimeText(raw) : std::string()).c_str(), format);
    }
    if (!fileTime.IsLaterThan(storedTime)) continue;
    order.push_back({p.position, false, updates.size()});
    updates.push_back(std::move(p.row));
  }
  if (inserts.empty() && updates.empty()) return 0;

  if (int r = Check(SetSavepoint(), what, 14); r != 0) return r;
  Status st = inserts.empty() ? Status::Ok() : InsertRows(inserts);
  if (st.ok() && !updates.empty()) st = UpdateRows(updates);
  if (!st.ok()) {
    // Undone and applied again row by row in file order: the row that
    // fails is named, and rows that only clash in the batch's order (an
    // insert taking a unique value an update frees) apply as they would
    // one by one.
    // A back-end that cannot return to the savepoint fails the table with
    // the batch's own error; the import's rollback undoes it all.
    if (!RollbackToSavepoint().ok()) return Check(st, what, 14);
    for (const Decision& d : order) {
      const ApplyRow& row = d.insert ? inserts[d.at] : updates[d.at];
      const std::string which = "row " + std::to_string(d.position) + " of the file (VOREPL_ID " +
                                std::to_string(row.id) + ") cannot be " + (d.insert ? "inserted" : "updated") + ": ";
      Status one = d.insert ? InsertRows({row}) : UpdateRows({row});
      if (int r = Check(one, what + which, 14); r != 0) return r;
    }
  }
  if (int r = Check(ReleaseSavepoint(), what, 14); r != 0) return r;
  statistics_.RowsInserted += static_cast<int>(inserts.size());
  statistics_.RowsUpdated += static_cast<int>(updates.size());
  return 0;
}

}  // namespace kestrum
