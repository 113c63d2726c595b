#pragma once

#include "data/db_connection.h"
#include "data/odbc/odbc_database.h"

namespace kestrum {

// Database type 0: a connection to an ODBC data source, with transactions
// by switching autocommit off, and COdbcReplTable as its table object.
class COdbcConnection final : public CDBConnection {
 public:
  COdbcConnection() = default;
  // Disconnects.
  ~COdbcConnection() override;

  // Throws CvoDBExp (code 1) "Unable to connect to <source> using username
  // : <user>", with the driver's reason, when the connection fails.
  [[nodiscard]] int Connect(const CDBLinkInfo& info) override;
  bool IsConnected() const override { return database_.IsConnected(); }
  [[nodiscard]] Status ReadCatalogue(std::vector<CatalogueTable>* tables) override;
  [[nodiscard]] Status BeginTrans() override;
  [[nodiscard]] Status Commit() override;
  [[nodiscard]] Status Rollback() override;

  COdbcDatabase& Database() { return database_; }

 protected:
  std::unique_ptr<CReplTable> MakeTable() override;
  void Disconnect() override { database_.Disconnect(); }

 private:
  COdbcDatabase database_;
};

}  // namespace kestrum
