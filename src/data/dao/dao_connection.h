#pragma once

#include <string>

#include "data/dao/dao_database.h"
#include "data/db_connection.h"

namespace kestrum {

// Database type 1 ("MS Access'97 Direct"): a database in one file, opened by
// the path that is the link's data source (user name and password are not
// used), with CDaoReplTable as its table object.
class CDaoConnection final : public CDBConnection {
 public:
  CDaoConnection() = default;
  // Closes the database.
  ~CDaoConnection() override;

  // Throws CvoDBExp (code 1) "Unable to connect to <path> using username :
  // <user>" with the reason when the file is missing or no database.
  [[nodiscard]] int Connect(const CDBLinkInfo& info) override;
  bool IsConnected() const override { return database_.IsOpen(); }
  [[nodiscard]] Status ReadCatalogue(std::vector<CatalogueTable>* tables) override;
  // BEGIN IMMEDIATE, COMMIT and ROLLBACK; failures carry the codes 2, 3
  // and 4 and the texts "Unable to begin DAO transaction" (commit,
  // rollback) with the reason. A transaction keeps up to 64 MiB of the
  // pages it changes in memory; the cache is the database's own default
  // again after it.
  [[nodiscard]] Status BeginTrans() override;
  [[nodiscard]] Status Commit() override;
  [[nodiscard]] Status Rollback() override;

  CDaoDatabase& Database() { return database_; }

 protected:
  std::unique_ptr<CReplTable> MakeTable() override;
  void Disconnect() override { database_.Close(); }

 private:
  // Sets the page cache to `kib` KiB (a negative cache_size), or back to
  // the size the database opened with when `kib` is 0.
  void SizeCache(int kib);

  CDaoDatabase database_;
  std::string default_cache_;  // the opened database's cache_size, as text
};

}  // namespace kestrum
