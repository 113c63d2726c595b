#include "data/repl_table.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "data/db_connection.h"
#include "data/exchange_file_reader.h"
#include "data/exchange_file_writer.h"
#include "data/id_index_reader.h"
#include "data/id_index_writer.h"
#include "data/repl_columns.h"
#include "data/vo_db_exp.h"
#include "platform/registry_key.h"
#include "platform/file_util.h"

namespace kestrum {

namespace {

// The new id index is written here and renamed into place once complete,
// so that a commit can never install a partial one, even after a crash.
std::string PartPath(const std::string& path) { return path + ".part"; }

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

CReplTable::CReplTable() = default;

CReplTable::~CReplTable() {
  if (new_index_) {
    new_index_->Close();
    std::remove(new_index_->path().c_str());
  }
}

void CReplTable::Attach(const std::string& idIndexPath, const std::string& keyPath) {
  id_index_path_ = idIndexPath;
  new_id_index_path_ = idIndexPath + "_";
  key_path_ = keyPath;
  error_.clear();
  since_time_.clear();
  inserted_ids_.clear();
  imported_index_path_.clear();
  imported_index_bytes_.clear();
  ClearTable();
}

void CReplTable::AttachFiles(ExchangeFileWriter* writer, const std::string& idIndexPath, const std::string& keyPath) {
  writer_ = writer;
  reader_ = nullptr;
  Attach(idIndexPath, keyPath);
}

void CReplTable::AttachFiles(const ExchangeFileReader* reader, const std::string& idIndexPath,
                             const std::string& keyPath) {
  writer_ = nullptr;
  reader_ = reader;
  Attach(idIndexPath, keyPath);
}

void CReplTable::ClearTable() {
  columns_.clear();
  old_ids_.Clear();
  current_ids_.Clear();
  section_ = nullptr;
}

int CReplTable::Fail(const std::string& why) {
  error_ = why;
  return 1;
}

int CReplTable::TableToFile(const std::string& name, const std::string& since, const std::string& databaseId) {
  struct Cleanup {
    CReplTable* t;
    ~Cleanup() { t->ClearTable(); }
  } cleanup{this};
  error_.clear();
  if (writer_ == nullptr) return Fail("no exchange file is open for writing");
  ClearTable();
  // Ids are given first, so that the rows given one now are among the
  // current ids and enter the new id index: their later deletion is sent.
  if (int r = ReIndex(name, databaseId); r != 0) return r;
  if (int r = FetchDelIndex(name); r != 0) return r;
  int r = ReadIdIndex(name);
  if (r != 0 && r != 2) return r;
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
    ~Cleanup() { t->ClearTable(); }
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
  CloseIdIndex();
  if (new_index_) {
    // Not finished: the export failed, and its index must not be installed.
    new_index_->Close();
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
  if (inserted_ids_.empty()) return Status::Ok();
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
    bytes = IdIndexHead(inserted_ids_.begin()->first);
  }
  // A later block of the same name takes the place of an earlier one, so
  // each table's ids, old and new, are appended as one block.
  for (const auto& [name, ids] : inserted_ids_) {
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
  inserted_ids_.clear();
  return st;
}

int CReplTable::CommitIdIndex() {
  if (std::rename(new_id_index_path_.c_str(), id_index_path_.c_str()) != 0) {
    error_ = Status::FromErrno("move " + new_id_index_path_ + " over " + id_index_path_, errno).message();
    return 1;
  }
  return 0;
}

int CReplTable::NextReplId(const std::string& name, int count) {
  CRegistryKey key(nullptr, key_path_.c_str());
  int last = 0;
  if (!key.IsOpen() || !key.IncrementInt(count, &last, name.c_str()))
    throw CvoDBExp("the id counter of table " + name + " cannot be raised: " + key.status().message(), 11);
  return last - count + 1;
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

int CReplTable::ReIndex(const std::string&, const std::string&) { return 0; }
int CReplTable::FetchDelIndex(const std::string&) { return 0; }
int CReplTable::OpenEx(const std::string&, const std::string&) { return 0; }
int CReplTable::TableToFileEx() { return 0; }
int CReplTable::FileToTableEx(const std::string&, int, int) { return 0; }

}  // namespace kestrum
