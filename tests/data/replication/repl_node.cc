/*
 * Drives the data layer for one replication node of a test. Each operation makes a connection for
 * the node's database type, runs one call on it and hands back the answer. Between operations only
 * the table list, the id-index path and the registry key path carry over, so an index written by
 * an export can be made current by a later call on a new connection. A back-end that cannot be
 * made throws, while a failed exchange comes back as the return value, with its text kept for
 * LastError().
 */
#include "data/replication/repl_node.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "data/backends/backend_registry.h"
#include "data/registry_repl_counters.h"
#include "data/repl_table.h"
#include "data/replication/node_database.h"
#include "platform/registry_key.h"
#include "support/test_databases.h"

namespace kestrum::test {

namespace {

// Throws instead of returning a status, so callers use the pointer without a check.
std::unique_ptr<CDBConnection> Connection(int type) {
  Result<std::unique_ptr<CDBConnection>> made = CreateDBConnection(type);
  if (!made.ok()) throw std::runtime_error(made.status().message());
  return std::move(*made);
}

}  // namespace

ReplNode::ReplNode(int databaseType, CDBLinkInfo link, std::string databaseId, const std::string& dir)
    : database_id(std::move(databaseId)), database_type_(databaseType), link_(std::move(link)) {
  // Shared by all nodes of the process. With the process id it keeps registry keys apart between
  // test programs running at once: the third node of process 4711 gets TestJob4711_3. The index
  // file carries the number alone, here kestrum3.st, and relies on `dir` for the rest.
  static std::atomic<int> counter{0};
  const int n = ++counter;
  key_path_ = "SOFTWARE\\Vornak\\Kestrum\\TestJob" + std::to_string(getpid()) + "_" + std::to_string(n);
  id_index_path_ = dir + "/kestrum" + std::to_string(n) + ".st";
  Result<std::unique_ptr<CTableList>> list = CreateTableList(databaseType);
  if (!list.ok()) throw std::runtime_error(list.status().message());
  tables_ = std::move(*list);
}

ReplNode::ReplNode(NodeDatabase& db, int databaseType, std::string databaseId, const std::string& dir)
    : ReplNode(databaseType, db.Link(), std::move(databaseId), dir) {}

ReplNode::ReplNode(TestDatabase& db, std::string databaseId, const std::string& dir)
    : ReplNode(0, CDBLinkInfo(db.dsn(), db.user(), db.password()), std::move(databaseId), dir) {}

// Adds the table as selected, with two replication columns.
void ReplNode::Select(const std::string& name) { tables_->Add(name, 1, 2); }

int ReplNode::Export(const std::string& file, const std::string& since) {
  std::unique_ptr<CDBConnection> conn = Connection(database_type_);
  (void)conn->Connect(link_);
  conn->SetTableList(tables_.get());
  // Clearing the whole buffer and copying one byte less than its size keeps the id terminated,
  // even when it is cut.
  std::memset(conn->DatabaseId, 0, sizeof conn->DatabaseId);
  std::strncpy(conn->DatabaseId, database_id.c_str(), sizeof conn->DatabaseId - 1);
  int r = conn->TablesToFile(file.c_str(), id_index_path_.c_str(), key_path_.c_str(), since.c_str());
  // Copied out because the connection ends with this call.
  error_ = conn->LastError();
  conn->Close();
  return r;
}

int ReplNode::Import(const std::string& file, bool commitIdIndex) {
  std::unique_ptr<CDBConnection> conn = Connection(database_type_);
  (void)conn->Connect(link_);
  conn->SetTableList(tables_.get());
  int r = conn->FileToTables(file.c_str(), id_index_path_.c_str(), key_path_.c_str());
  error_ = conn->LastError();
  inserted = conn->RowsInserted;
  updated = conn->RowsUpdated;
  deleted = conn->RowsDeleted;
  since_time = conn->GetSinceTime();
  // 0 is a file applied now and 1 one applied before; after any other answer the id index stays
  // uncommitted.
  if ((r == 0 || r == 1) && commitIdIndex) (void)conn->CommitIdIndex();
  conn->Close();
  return r;
}

size_t ReplNode::IdBatchRows() {
  std::unique_ptr<CDBConnection> conn = Connection(database_type_);
  (void)conn->Connect(link_);
  const size_t rows = conn->GetTable()->IdBatchRows();
  conn->Close();
  return rows;
}

int ReplNode::CommitIdIndex() {
  std::unique_ptr<CDBConnection> conn = Connection(database_type_);
  RegistryReplCounters counters(key_path_);
  // The cast gives the null pointer the writer type, which settles the form of AttachFiles. No
  // exchange file takes part, only the index file and the counters.
  conn->GetTable()->AttachFiles(static_cast<ExchangeFileWriter*>(nullptr), id_index_path_, &counters);
  return conn->CommitIdIndex();
}

int ReplNode::Enumerate() {
  std::unique_ptr<CDBConnection> conn = Connection(database_type_);
  (void)conn->Connect(link_);
  int r = tables_->Enumerate(*conn);
  // Here the list, not the connection, holds the error text.
  error_ = tables_->LastError();
  conn->Close();
  return r;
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
