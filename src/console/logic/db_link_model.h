#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace kestrum::console {

// The database types in the order of the "Database Type :" list; a type's
// number is its index.
inline constexpr const char* kDatabaseTypeNames[] = {"ODBC", "MS Access'97 Direct", "OLE DB"};
inline constexpr int kDatabaseTypeCount = 3;
inline constexpr int kOdbcType = 0;
inline constexpr int kFileType = 1;
inline constexpr int kDataLinkType = 2;

// The code of a link operation's Status when the database could not be
// connected (as against a failure once connected).
inline constexpr int kLinkNotOpened = -2;

// What the "DB Login" page edits of a job: its database login, id and role.
struct DbLogin {
  int32_t type = kOdbcType;
  std::string dataSource;
  std::string userName;
  std::string password;
  std::string databaseId;
  bool master = false;

  bool operator==(const DbLogin&) const = default;
};

// One entry of a job's table list as the "DB Tables" page sees it.
struct TableEntry {
  std::string name;
  bool selected = false;
  int replColumnCount = 0;

  bool operator==(const TableEntry&) const = default;
};

// What the data-link dialog of database type 2 edits: the items of the
// data source text, and the password, which is kept apart from the text.
struct DataLinkFields {
  std::string provider;
  std::string server;
  int32_t port = 0;  // 0: none given (the server's default)
  std::string database;
  std::string userName;
  std::string password;
  // Items the dialog does not show, carried over unchanged.
  std::string connectTimeout;
  std::string sslMode;

  bool operator==(const DataLinkFields&) const = default;
};

// The database link of the job a "User Job Properties" dialog edits: its
// working copy, so that Cancel undoes everything done here. Called on the
// console's thread only.
class DbLinkModel {
 public:
  virtual ~DbLinkModel() = default;

  virtual DbLogin Login() const = 0;
  // Writes `login` into the copy (its texts fit the job's fields: see
  // CheckDbLogin). A different database type makes the table list anew,
  // empty: the old list names tables of another database.
  virtual void SetLogin(const DbLogin& login) = 0;

  // Connects with the copy's login and disconnects; the reason, with code
  // kLinkNotOpened, when the connection cannot be made.
  [[nodiscard]] virtual Status TestLink() = 0;
  // Connects, brings the table list in line with the database's tables and
  // disconnects; on failure the reason (code kLinkNotOpened when it could
  // not connect), and the list is as it was.
  [[nodiscard]] virtual Status ReadTables() = 0;

  // The table list in its order; empty when the job has none.
  virtual std::vector<TableEntry> Tables() const = 0;
  // Puts `tables` (the entries Tables() gave, reordered or with other
  // flags) in place of the list's entries.
  virtual void SetTables(const std::vector<TableEntry>& tables) = 0;
  // Grows whenever the list is made anew or read from the database, so a
  // page knows that entries it read before are stale.
  virtual int TablesVersion() const = 0;

  // The items of a type-2 data source text; a password item in the text
  // goes to the password, else `password` is taken. The reason when the
  // text cannot be read (an empty text gives the defaults).
  [[nodiscard]] virtual Result<DataLinkFields> ParseDataLink(const std::string& dataSource,
                                                             const std::string& password) const = 0;
  // The data source text of `fields`, without the password; refused with
  // the reason when it would not fit the data source field.
  [[nodiscard]] virtual Result<std::string> ComposeDataLink(const DataLinkFields& fields) const = 0;
  // Connects to `fields` and disconnects; the reason when it cannot.
  [[nodiscard]] virtual Status TestDataLink(const DataLinkFields& fields) = 0;

  // The ODBC data source names unixODBC offers; the reason when it cannot
  // list them.
  [[nodiscard]] virtual Result<std::vector<std::string>> OdbcDataSources() = 0;
};

}  // namespace kestrum::console
