#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/db_link_info.h"
#include "data/table_list.h"

namespace kestrum::test {

class NodeDatabase;
class TestDatabase;

// One replication node of a test, as the engine drives the data layer: a
// database of one type, a two-digit database id, a table list, an id-index
// file and a registry key of its own. Connection and list come from the
// table of back-ends by the database type. Each call makes a new
// connection, as the engine does for every export and every imported file.
class ReplNode final {
 public:
  // `dir` holds the node's files; the registry key path is unique to it.
  ReplNode(int databaseType, CDBLinkInfo link, std::string databaseId, const std::string& dir);
  ReplNode(NodeDatabase& db, int databaseType, std::string databaseId, const std::string& dir);
  // An ODBC node on a test database.
  ReplNode(TestDatabase& db, std::string databaseId, const std::string& dir);

  // Selects replicable table `name` (upper case, as the list holds it).
  void Select(const std::string& name);

  // Exports into `file` the rows changed at or after `since`: the answer
  // of TablesToFile. LastError() then says why it was not 0.
  int Export(const std::string& file, const std::string& since = "1990-01-01 01:01:01");
  // Imports `file`: the answer of FileToTables. Like the engine's first
  // file of a receive, a file applied now or before commits the id index.
  int Import(const std::string& file, bool commitIdIndex = true);
  // Makes the index of the last export current, as a receive does.
  int CommitIdIndex();
  // Enumerates the database's replicable tables into the list: the answer
  // of CTableList::Enumerate.
  int Enumerate();

  // The most rows the back-end gives ids at once, on this node's database.
  size_t IdBatchRows();

  // The registry counter `name` under the node's key (0 when missing).
  int Counter(const std::string& name) const;
  void SetCounter(const std::string& name, int value);

  CTableList& tables() { return *tables_; }
  const std::string& key_path() const { return key_path_; }
  const std::string& id_index_path() const { return id_index_path_; }
  const std::string& LastError() const { return error_; }
  std::string database_id;
  int inserted = 0;
  int updated = 0;
  int deleted = 0;
  std::string since_time;

 private:
  int database_type_;
  CDBLinkInfo link_;
  std::unique_ptr<CTableList> tables_;
  std::string key_path_;
  std::string id_index_path_;
  std::string error_;
};

}  // namespace kestrum::test
