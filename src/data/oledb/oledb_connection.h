#pragma once

#include <string>

#include "data/db_connection.h"
#include "data/oledb/data_link.h"
#include "data/oledb/oledb_session.h"

namespace kestrum {

// Database type 2 ("OLE DB"): a PostgreSQL database reached through the
// client library, described by the link's initialization string, with
// COleDbReplTable as its table object.
class COleDbConnection final : public CDBConnection {
 public:
  COleDbConnection() = default;
  ~COleDbConnection() override;

  // Connects with the items of `info.data_source`; the link's password is
  // used only when the string holds no password item (in any case); the
  // link's user name is not used. Throws CvoDBExp (code 1) "Unable to
  // connect to <the string without its password>" with the reason.
  [[nodiscard]] int Connect(const CDBLinkInfo& info) override;
  bool IsConnected() const override { return session_.IsOpen(); }
  [[nodiscard]] Status ReadCatalogue(std::vector<CatalogueTable>* tables) override;
  // Each answers the server's reason on failure; a commit that the server
  // turned into a rollback (the transaction had failed) is a failure.
  [[nodiscard]] Status BeginTrans() override;
  [[nodiscard]] Status Commit() override;
  [[nodiscard]] Status Rollback() override;

  // The data-link picker: asks `prompt` for a data source, starting from
  // the link in `*buffer` (and `*password`), and tries it. Answers 0 with
  // the chosen initialization string, without its password, in *buffer and
  // the password in *password; or 1 with *buffer and *password unchanged
  // and the message for the user in *message: "Unable to connect to data
  // source" (cancelled, or the data source cannot be reached, with the
  // reason) or a string over 254 characters. Never connected afterwards.
  [[nodiscard]] int BuildConnectionString(std::string* buffer, std::string* password, const DataLinkPrompt& prompt,
                                          std::string* message);

  OleDbSession& Session() { return session_; }

 protected:
  std::unique_ptr<CReplTable> MakeTable() override;
  void Disconnect() override { session_.Close(); }

 private:
  OleDbSession session_;
};

}  // namespace kestrum
