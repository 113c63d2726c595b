#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/exchange_format.h"
#include "data/id_set.h"
#include "platform/status.h"

namespace kestrum {

class ExchangeFileReader;
class ExchangeFileWriter;
class ExchangeSection;
class IdIndexWriter;

// Writes one table's section of an exchange file and applies one section
// back, keeps the id index, and hands out new VOREPL_IDs. The base owns the
// framing and the order of the steps; each back-end derives from it and
// does the database work. One object serves one connection's export or
// import: AttachFiles, then TableToFile or FileToTable per table, then
// Close. Failures answer non-zero with LastError() saying what and why;
// errors of the database are thrown as CvoDBExp by the back-end.
class CReplTable {
 public:
  CReplTable();
  // Discards an unfinished new id index.
  virtual ~CReplTable();
  CReplTable(const CReplTable&) = delete;
  CReplTable& operator=(const CReplTable&) = delete;

  // Starts an export into `writer` (not owned), or an import of `reader`
  // (not owned), with the job's id-index path and registry key path.
  void AttachFiles(ExchangeFileWriter* writer, const std::string& idIndexPath, const std::string& keyPath);
  void AttachFiles(const ExchangeFileReader* reader, const std::string& idIndexPath, const std::string& keyPath);

  // Writes the section of table `name` (its rows changed at or after
  // `since`) and records its ids for the new id index: 0 when written.
  virtual int TableToFile(const std::string& name, const std::string& since, const std::string& databaseId);
  // Applies the section of table `name`: 0 when applied, -1 when the file
  // holds no such section, 1 when it cannot be applied.
  virtual int FileToTable(const std::string& name);
  // Ends the export or import; a new id index not finished is removed.
  virtual void Close();

  // After the last table of an export: the new id index (the id-index path
  // followed by "_") appears, complete, or the export fails.
  Status FinishIdIndex();
  // After the last table of an import, before its commit: prepares the id
  // index that the next export compares with (the new one when there is
  // one, else the current one) to hold the ids of the rows the import
  // inserted. InstallImportedIds writes it, after the commit.
  Status PrepareImportedIds();
  Status InstallImportedIds();

  // The since-time of the last section read; empty before.
  const std::string& GetSinceTime() const { return since_time_; }
  // Moves the new id index over the id index: 0 when moved, 1 when not.
  int CommitIdIndex();

  // Reserves `count` consecutive counter values for new ids of table
  // `name` under the key path and answers the first; the stored counter is
  // the last. Throws CvoDBExp (code 11) when the registry fails.
  int NextReplId(const std::string& name, int count = 1);
  // The VOREPL_ID of counter value `counter` on the node with two-digit
  // `databaseId` (counter 7, id "02": 702). Throws CvoDBExp (code 11) when
  // it would not fit 32 bits.
  static int32_t MakeReplId(int counter, const std::string& databaseId);

  const std::string& LastError() const { return error_; }
  const std::string& IdIndexPath() const { return id_index_path_; }
  const std::string& NewIdIndexPath() const { return new_id_index_path_; }
  const std::string& KeyPath() const { return key_path_; }

 protected:
  // What each back-end does for its database.
  // Gives every row of `name` whose VOREPL_ID is NULL or 0 a new id.
  virtual int ReIndex(const std::string& name, const std::string& databaseId);
  // Adds every VOREPL_ID of `name` other than NULL and 0 to current_ids_.
  virtual int FetchDelIndex(const std::string& name);
  // Opens the rows of `name` changed at or after `since`, and fills
  // columns_ with one entry per result column (none when there is no row).
  virtual int OpenEx(const std::string& name, const std::string& since);
  // Writes every open row through writer_ and closes the rows.
  virtual int TableToFileEx();
  // Applies section_ to `name`: deletes old_ids_, then inserts or updates
  // its rows; `idIndex` and `updIndex` are the replication columns' places.
  virtual int FileToTableEx(const std::string& name, int idIndex, int updIndex);

  // Appends current_ids_ to the new id index as the block of `name`.
  virtual int WriteIdIndex(const std::string& name);
  // Loads the ids of `name` from the id index of the last export into
  // old_ids_: 0 when read, 2 when the index or the table is not there.
  virtual int ReadIdIndex(const std::string& name);
  virtual void CloseIdIndex() {}

  // Records why the current table failed; answers 1.
  int Fail(const std::string& why);
  // Remembers that the import inserted a row with `id` into table `name`.
  void NoteInsertedId(const std::string& name, int32_t id) { inserted_ids_[name].push_back(id); }

  std::vector<ExchangeColumn> columns_;
  CIdSet old_ids_;
  CIdSet current_ids_;
  ExchangeFileWriter* writer_ = nullptr;
  const ExchangeFileReader* reader_ = nullptr;
  const ExchangeSection* section_ = nullptr;

 private:
  void Attach(const std::string& idIndexPath, const std::string& keyPath);
  void ClearTable();

  std::string id_index_path_;
  std::string new_id_index_path_;
  std::string key_path_;
  std::string since_time_;
  std::string error_;
  std::unique_ptr<IdIndexWriter> new_index_;
  std::map<std::string, std::vector<int32_t>> inserted_ids_;
  std::string imported_index_path_;
  std::string imported_index_bytes_;
};

}  // namespace kestrum
