/*
 * Runs a PostgreSQL link over one session, which the catalogue reader, the table and the
 * transaction calls share once Connect has opened it. Connect reports failure by throwing
 * CvoDBExp, the transaction calls by a Status with a code of their own, 2 to 4.
 * BuildConnectionString leaves that session alone and tests the user's choice through
 * TestDataLink.
 */
#include "data/oledb/oledb_connection.h"

#include <cstring>

#include "data/oledb/oledb_repl_table.h"
#include "data/oledb/oledb_schema.h"
#include "data/vo_db_exp.h"

namespace kestrum {

COleDbConnection::~COleDbConnection() {
  // The table's statements go before the session they run on.
  DropTable();
  session_.Close();
}

std::unique_ptr<CReplTable> COleDbConnection::MakeTable() {
  return std::make_unique<COleDbReplTable>(session_, *this, *this);
}

int COleDbConnection::Connect(const CDBLinkInfo& info) {
  Result<OleDbInitString> init = OleDbInitString::Parse(info.data_source);
  // An unreadable string is not quoted: it may hold a password.
  if (!init.ok()) throw CvoDBExp("Unable to connect: " + init.status().message(), 1);
  if (Status st = session_.Open(*init, info.password); !st.ok())
    throw CvoDBExp("Unable to connect to " + init->WithoutPassword() + " (" + st.message() + ")", 1);
  return 0;
}

Status COleDbConnection::ReadCatalogue(std::vector<CatalogueTable>* tables) {
  return ReadOleDbCatalogue(session_, tables);
}

Status COleDbConnection::BeginTrans() {
  Result<PgResult> r = session_.Run("BEGIN ISOLATION LEVEL READ COMMITTED");
  return r.ok() ? Status::Ok() : Status::Error("Unable to begin transaction: " + r.status().message(), 2);
}

Status COleDbConnection::Commit() {
  Result<PgResult> r = session_.Run("COMMIT");
  if (!r.ok()) return Status::Error("Unable to commit transaction: " + r.status().message(), 3);
  // A transaction that failed on the way ends with ROLLBACK, not an error.
  if (std::strcmp(PQcmdStatus(r->get()), "COMMIT") != 0)
    return Status::Error("Unable to commit transaction: the server rolled it back, as a statement in it had failed", 3);
  return Status::Ok();
}

Status COleDbConnection::Rollback() {
  // With no session or no transaction there is nothing to undo, so a call after Commit has ended
  // the transaction succeeds without asking the server.
  if (!session_.IsOpen() || PQtransactionStatus(session_.handle()) == PQTRANS_IDLE) return Status::Ok();
  Result<PgResult> r = session_.Run("ROLLBACK");
  return r.ok() ? Status::Ok() : Status::Error("Unable to rollback transaction: " + r.status().message(), 4);
}

int COleDbConnection::BuildConnectionString(std::string* buffer, std::string* password, const DataLinkPrompt& prompt,
                                            std::string* message) {
  constexpr char kUnable[] = "Unable to connect to data source";
  OleDbDataLink link;
  // A string that cannot be parsed is no error here: the dialog then starts from the defaults,
  // with PostgreSQL as provider and the other fields empty.
  if (Result<OleDbDataLink> current = DataLinkFromString(*buffer); current.ok()) link = *current;
  // A password inside the string takes precedence over the one passed separately.
  if (link.password.empty()) link.password = *password;
  // A missing prompt is treated as a cancelled one, and the message then carries no reason.
  if (!prompt || !prompt(&link)) {
    *message = kUnable;
    return 1;
  }
  Result<std::string> text = DataLinkToString(link);
  if (!text.ok()) {
    *message = std::string(kUnable) + ": " + text.status().message();
    return 1;
  }
  // The caller's buffer and password are written only after this test, so they are unchanged
  // whenever the answer is 1.
  if (Status st = TestDataLink(link); !st.ok()) {
    *message = std::string(kUnable) + ": " + st.message();
    return 1;
  }
  *buffer = *text;
  *password = link.password;
  return 0;
}

}  // namespace kestrum
