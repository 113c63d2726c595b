/*
 * Runs one replication node for the tests by opening a new connection for each transfer, copying
 * the outcome into this object and closing again. The results are those of the latest call, while
 * the database, the id index file and the registry key carry the node's state from one call to the
 * next. Tables must be selected before a transfer that is to include them.
 */
#include "repl_node.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "data/odbc/odbc_connection.h"
#include "data/registry_repl_counters.h"
#include "data/repl_table.h"
#include "platform/registry_key.h"

namespace kestrum::test {

ReplNode::ReplNode(TestDatabase& db, std::string databaseId, const std::string& dir)
    : database_id(std::move(databaseId)), db_(db) {
  // Process id and count keep nodes apart, across test processes too: the first node of process
  // 4711 uses TestJob4711_1 and kestrum1.st.
  static std::atomic<int> counter{0};
  key_path_ = "SOFTWARE\\Vornak\\Kestrum\\TestJob" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  id_index_path_ = dir + "/kestrum" + std::to_string(counter) + ".st";
}

void ReplNode::Select(const std::string& name) { tables_.Add(name, 1, 2); }

int ReplNode::Export(const std::string& file, const std::string& since) {
  COdbcConnection conn;
  (void)conn.Connect(CDBLinkInfo(db_.dsn(), db_.user(), db_.password()));
  conn.SetTableList(&tables_);
  // Zeroing first and copying one byte less than the size keeps the text terminated; a longer id
  // is cut.
  std::memset(conn.DatabaseId, 0, sizeof conn.DatabaseId);
  std::strncpy(conn.DatabaseId, database_id.c_str(), sizeof conn.DatabaseId - 1);
  int r = conn.TablesToFile(file.c_str(), id_index_path_.c_str(), key_path_.c_str(), since.c_str());
  error_ = conn.LastError();
  conn.Close();
  return r;
}

int ReplNode::Import(const std::string& file, bool commitIdIndex) {
  COdbcConnection conn;
  (void)conn.Connect(CDBLinkInfo(db_.dsn(), db_.user(), db_.password()));
  conn.SetTableList(&tables_);
  int r = conn.FileToTables(file.c_str(), id_index_path_.c_str(), key_path_.c_str());
  error_ = conn.LastError();
  inserted = conn.RowsInserted;
  updated = conn.RowsUpdated;
  deleted = conn.RowsDeleted;
  since_time = conn.GetSinceTime();
  // Result 1, a file already applied, commits the id index just as 0 does; a failed import leaves
  // it uncommitted.
  if ((r == 0 || r == 1) && commitIdIndex) (void)conn.CommitIdIndex();
  conn.Close();
  return r;
}

int ReplNode::CommitIdIndex() {
  COdbcConnection conn;
  RegistryReplCounters counters(key_path_);
  // No database is connected here: the commit gets just the index path and the registry counters.
  conn.GetTable()->AttachFiles(static_cast<ExchangeFileWriter*>(nullptr), id_index_path_, &counters);
  return conn.CommitIdIndex();
}

int ReplNode::Counter(const std::string& name) const {
  CRegistryKey key(nullptr, key_path_.c_str());
  return key.ReadInt(name.c_str());
}

void ReplNode::SetCounter(const std::string& name, int value) {
  CRegistryKey key(nullptr, key_path_.c_str());
  key.WriteInt(value, name.c_str());
}

}  // namespace kestrum::test
