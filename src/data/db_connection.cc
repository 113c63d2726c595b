/*
 * Runs a whole export or import of the selected tables through the connection's one table object.
 * An export checks its inputs, creates the file, raises the sequence number, writes the header and
 * lets the table object add table after table. An import checks the sender and its sequence
 * number, applies the tables in one transaction, and after the commit notes the ids, calls the
 * caller's hook and stores the sequence number, in that order. Failures up to the commit are
 * returned as codes with their text in error_; later ones are thrown, because the rows are already
 * stored.
 */
#include "data/db_connection.h"

#include <cstdio>
#include <cstring>

#include "data/exchange_file_reader.h"
#include "data/exchange_file_writer.h"
#include "data/repl_table.h"
#include "data/table_list.h"
#include "data/vo_db_exp.h"
#include "data/registry_repl_counters.h"
#include "platform/crash_point.h"
#include "platform/text_field.h"

namespace kestrum {

namespace {

// Names the counter of this database's own exports. Imports keep one counter per sender under its
// two-digit id, which cannot equal this name.
constexpr char kExchangeSeq[] = "ExchangeSeq";

}  // namespace

CDBConnection::CDBConnection() = default;
CDBConnection::~CDBConnection() = default;

// The table object is made on first use and kept until Close or DropTable, while the statistics
// start afresh with each call. The result can be null when MakeTable gives nothing, so callers
// check it.
CReplTable* CDBConnection::GetTable() {
  ResetStatistics();
  if (!table_) table_ = MakeTable();
  return table_.get();
}

void CDBConnection::Close() {
  // The table object works on the connection, so it goes before the connection is cut.
  table_.reset();
  Disconnect();
}

void CDBConnection::DropTable() { table_.reset(); }

// Keeps the reason and hands the code back, so that a caller can fail in a single return
// statement.
int CDBConnection::Fail(int result, const std::string& why) {
  error_ = why;
  return result;
}

// Empty once Close or DropTable has removed the table object, so it must be asked before then.
std::string CDBConnection::GetSinceTime() const { return table_ ? table_->GetSinceTime() : std::string(); }

int CDBConnection::CommitIdIndex() {
  // Without a table object or an index path there is nothing to commit, and the answer is the
  // plain 1.
  if (!table_ || table_->IdIndexPath().empty()) return 1;
  return table_->CommitIdIndex();
}

int CDBConnection::TablesToFile(const char* exchangePath, const char* idIndexPath, const char* keyPath,
                                const char* since) {
  // The counters live only for this call, which is long enough because the overload closes the
  // table object before a run that used them succeeds. A null key path is read as an empty one.
  RegistryReplCounters counters(keyPath ? keyPath : "");
  return TablesToFile(exchangePath, idIndexPath, counters, since);
}

int CDBConnection::FileToTables(const char* exchangePath, const char* idIndexPath, const char* keyPath,
                                const BeforeSequence& beforeSequence) {
  RegistryReplCounters counters(keyPath ? keyPath : "");
  return FileToTables(exchangePath, idIndexPath, counters, beforeSequence);
}

int CDBConnection::TablesToFile(const char* exchangePath, const char* idIndexPath, ReplCounters& counters,
                                const char* since) {
  error_.clear();
  CReplTable* table = GetTable();
  const std::string path = exchangePath ? exchangePath : "";
  // The length is bounded by the array, so an id that fills it without a terminator is not read
  // past its end.
  const std::string databaseId(DatabaseId, strnlen(DatabaseId, sizeof DatabaseId));
  const std::string sinceTime = since ? since : "";
  if (table == nullptr) return Fail(kExportTableFailed, "the connection has no table object to export with");
  // The id goes into every new VOREPL_ID: anything but two digits would
  // make ids that are no numbers, or collide with another node's.
  if (!IsTwoDigitDatabaseId(databaseId))
    return Fail(kExportTableFailed, "the database id \"" + databaseId + "\" is not two decimal digits; set the job's database id");
  // Tested before the file is created, as the id is, so a refusal here leaves nothing to remove.
  if (!FitsField(sinceTime, exchange_format::kSinceTimeWidth))
    return Fail(kExportTableFailed, "the since-time \"" + sinceTime + "\" is longer than 24 characters");

  Result<std::unique_ptr<ExchangeFileWriter>> created = ExchangeFileWriter::Create(path);
  if (!created.ok()) return Fail(kExportCannotCreate, "the exchange file cannot be created: " + created.status().message());
  std::unique_ptr<ExchangeFileWriter> writer = std::move(*created);
  // A failed export leaves no file behind: a partial one must not be sent.
  auto abandon = [&](const std::string& why) {
    // The writer goes before the removal, since some platforms do not delete a file that is still
    // open. The caller has built the text in why by now, so closing the table cannot change it.
    writer.reset();
    std::remove(path.c_str());
    table->Close();
    return Fail(kExportTableFailed, why);
  };

  // A number once raised is not given back when the export fails later. The gap does no harm, as
  // an import asks only for a higher number: after 7, file 9 is applied.
  Result<int> sequence = counters.Increment(kExchangeSeq, 1);
  if (!sequence.ok()) return abandon("the exchange sequence cannot be raised: " + sequence.status().message());
  if (Status st = writer->WriteHeader(databaseId, static_cast<uint32_t>(*sequence)); !st.ok())
    return abandon(st.message());
  table->AttachFiles(writer.get(), idIndexPath ? idIndexPath : "", &counters);
  try {
    for (int i = 0; table_list_ != nullptr && i < table_list_->GetCount(); ++i) {
      // A selected table takes part only with both replication fields; others are passed over
      // without an error. With no table list at all, the file holds just its header.
      if (!table_list_->IsSelected(i) || table_list_->ReplColumnCount(i) != 2) continue;
      const std::string name = table_list_->GetName(i);
      if (table->TableToFile(name, sinceTime, databaseId) != 0)
        return abandon("table " + name + ": " + table->LastError());
    }
    // The file is completed before the id index is finished, so a failed last write ends the
    // export with the index unfinished.
    if (Status st = writer->Close(); !st.ok()) return abandon(st.message());
    if (Status st = table->FinishIdIndex(); !st.ok()) return abandon(st.message());
  } catch (...) {
    // Only the cleanup is wanted here: the returned code is dropped and the reason travels in the
    // exception.
    abandon("");
    throw;
  }
  table->Close();
  return kExportWritten;
}

int CDBConnection::FileToTables(const char* exchangePath, const char* idIndexPath, ReplCounters& counters,
                                const BeforeSequence& beforeSequence) {
  error_.clear();
  skipped_.clear();
  CReplTable* table = GetTable();
  const std::string path = exchangePath ? exchangePath : "";
  if (table == nullptr) return Fail(kImportTableFailed, "the connection has no table object to import with");
  Result<std::unique_ptr<ExchangeFileReader>> opened = ExchangeFileReader::Open(path);
  if (!opened.ok()) return Fail(kImportCannotOpen, "the exchange file cannot be read: " + opened.status().message());
  std::unique_ptr<ExchangeFileReader> reader = std::move(*opened);
  const std::string sender = reader->database_id();
  // The sender's id names a registry value; only two digits are an id.
  if (!IsTwoDigitDatabaseId(sender))
    return Fail(kImportCannotOpen, "the exchange file " + path + " names the sender \"" + sender +
                       "\", which is no two-digit database id; the file is refused");
  // Three bytes are the two digits checked above and the terminator. From here on DatabaseId names
  // the sender, so an export on this object afterwards needs its own id set again.
  std::memcpy(DatabaseId, sender.c_str(), 3);
  // Our senders number their files up from 1 within 31 bits; a larger
  // number would mark every later file as applied.
  if (reader->sequence() > static_cast<uint32_t>(INT32_MAX))
    return Fail(kImportCannotOpen, "the exchange file " + path + " carries the sequence number " +
                       std::to_string(reader->sequence()) + ", which no sender gives; the file is refused");
  const int sequence = static_cast<int>(reader->sequence());
  table->AttachFiles(reader.get(), idIndexPath ? idIndexPath : "", &counters);

  Result<int> applied = counters.Read(sender);
  if (!applied.ok())
    return Fail(kImportTableFailed, "the sequence number of the files applied from database " + sender +
                        " cannot be read: " + applied.status().message());
  // Numbers up to the last applied one are skipped: with 12 stored, files 11 and 12 are left alone
  // and 13 or 20 is applied. This is decided before the transaction begins, so no row has been
  // touched.
  if (static_cast<uint32_t>(sequence) <= static_cast<uint32_t>(*applied)) {
    table->Close();
    // Both numbers, so that a sender whose counters were lost shows as such.
    skipped_ = "the exchange file " + path + " from database " + sender + " carries the sequence number " +
               std::to_string(sequence) + ", but number " + std::to_string(*applied) +
               " from that database was applied before; the file is skipped";
    return kImportAppliedBefore;
  }

  // The result of the rollback is dropped so that the first failure stays the one reported.
  auto rollBack = [&](const std::string& why) {
    (void)Rollback();
    table->Close();
    return Fail(kImportTableFailed, why);
  };
  if (Status st = BeginTrans(); !st.ok()) return rollBack("a transaction cannot be started: " + st.message());
  try {
    for (int i = 0; table_list_ != nullptr && i < table_list_->GetCount(); ++i) {
      if (!table_list_->IsSelected(i) || table_list_->ReplColumnCount(i) != 2) continue;
      const std::string name = table_list_->GetName(i);
      // One transaction spans all tables, so a failure in the third also undoes the first two.
      if (table->FileToTable(name) != 0) return rollBack("table " + name + ": " + table->LastError());
    }
    // Prepared while the transaction is open, so that a failure here can still take the rows back;
    // the ids are installed only after the commit.
    if (Status st = table->PrepareImportedIds(); !st.ok()) return rollBack(st.message());
    if (Status st = Commit(); !st.ok()) return rollBack("the changes cannot be committed: " + st.message());
  } catch (...) {
    (void)Rollback();
    table->Close();
    throw;
  }
  table->Close();
  // Every step from here on can be run again: until its sequence number is
  // stored, the file is applied anew by the next receive, which changes no
  // row, notes the same ids and settles the same dates. A process killed
  // between the steps therefore loses nothing.
  CrashPoint("import-committed");
  // The rows can no longer be rolled back, so this failure is thrown and not returned as
  // kImportTableFailed, which stands for an import that was undone.
  if (Status st = table->InstallImportedIds(); !st.ok())
    throw CvoDBExp("the rows of " + path + " were applied, but the id index cannot take their ids: " +
                       st.message() + "; the file is applied again by the next receive",
                   14);
  CrashPoint("import-ids-noted");
  if (beforeSequence) {
    // The table was closed but not dropped, so its since-time can still be asked. An error from
    // the hook leaves the sequence number unstored, and the next receive runs these steps again.
    if (Status st = beforeSequence(GetSinceTime()); !st.ok())
      throw CvoDBExp("the rows of " + path + " were applied, but " + st.message() +
                         "; the file is applied again by the next receive",
                     14);
  }
  CrashPoint("import-dates-settled");
  // Stored last: only now is the file applied.
  if (Status st = counters.Write(sender, sequence); !st.ok())
    throw CvoDBExp("the rows of " + path + " were applied, but its sequence number " + std::to_string(sequence) +
                       " cannot be stored: " + st.message() + " (applying the file again changes nothing)",
                   14);
  // Reached only with the sequence number stored, so the same file is skipped from now on.
  return kImportApplied;
}

}  // namespace kestrum
