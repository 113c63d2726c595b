#pragma once

#include <optional>
#include <string>

#include "data/odbc_statement.h"
#include "data/odbc_table_info.h"
#include "data/repl_table.h"

namespace kestrum {

class COdbcConnection;

// The replicated table of an ODBC connection: the SQL that gives rows their
// ids, collects the current ids, selects the changed rows and writes them
// as the driver's text (binary columns as raw bytes), and applies a
// section's deletions and rows. Names are resolved against the catalogue
// and quoted; values and ids are always bound parameters.
class COdbcReplTable final : public CReplTable {
 public:
  explicit COdbcReplTable(COdbcConnection& connection);
  ~COdbcReplTable() override;

  // The base's, then every statement is closed.
  void Close() override;

 protected:
  int ReIndex(const std::string& name, const std::string& databaseId) override;
  int FetchDelIndex(const std::string& name) override;
  int OpenEx(const std::string& name, const std::string& since) override;
  int TableToFileEx() override;
  int FileToTableEx(const std::string& name, int idIndex, int updIndex) override;

 private:
  // The table `name` as the catalogue has it, resolved once per table;
  // null with the reason recorded when the database lacks it.
  const OdbcTableInfo* Resolve(const std::string& name);
  // SQL for "the row has no id yet", on the resolved table.
  std::string WithoutId() const;
  // The number of rows without id as the driver gives it (nullopt: NULL).
  std::optional<std::string> CountRowsWithoutId();
  int ReIndexByKey(const std::string& name, const std::string& databaseId);
  int ReIndexPositioned(const std::string& name, const std::string& databaseId);
  void CloseStatements();

  COdbcConnection& connection_;
  std::optional<OdbcTableInfo> table_;
  std::string id_column_;   // quoted VOREPL_ID of the resolved table
  std::string upd_column_;  // quoted VOREPL_UPD
  // The rows of OpenEx stay open on query_ until TableToFileEx has written them.
  COdbcStatement query_;
  COdbcStatement command_;
  COdbcStatement lookup_;
  COdbcStatement insert_;
  COdbcStatement update_;
};

}  // namespace kestrum
