#pragma once

#include "data/db_connection.h"
#include "data/odbc_database.h"

namespace kestrum {

// Database type 0: a connection to an ODBC data source, with transactions
// by switching autocommit off, and COdbcReplTable as its table object.
class COdbcConnection final : public CDBConnection {
 public:
  COdbcConnection() = default;
  // Disconnects.
  ~COdbcConnection() override;

  CReplTable* GetTable() override;
  void Close() override;
  int Rollback() override;
  int BeginTrans() override;
  int Commit() override;
  // Throws CvoDBExp (code 1) "Unable to connect to <source> using username
  // : <user>", with the driver's reason, when the connection fails.
  int Connect(const CDBLinkInfo& info) override;

  COdbcDatabase& Database() { return database_; }

 private:
  COdbcDatabase database_;
};

}  // namespace kestrum
