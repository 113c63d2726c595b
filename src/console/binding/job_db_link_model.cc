/*
 * Moves a job's database login and table list between the job's fixed-width settings and the
 * dialog's strings, and runs link operations on that same job. Open leaves the link open on
 * success and closed on failure, so TestLink and ReadTables each close it again once they are
 * done. The version counter grows when SetLogin makes the list anew or ReadTables succeeds;
 * SetTables leaves it alone. The data-link functions work only on the values passed to them and
 * touch neither the job nor its link.
 */
#include "console/binding/job_db_link_model.h"

#include <charconv>
#include <exception>

#include "data/backends/backend_registry.h"
#include "data/backends/data_link_access.h"
#include "data/db_connection.h"
#include "data/db_link_info.h"
#include "data/table_list.h"
#include "engine/job/job.h"
#include "platform/error.h"
#include "platform/text_field.h"

namespace kestrum::console {

namespace {

// Closes the job's link however the operation ends.
struct LinkScope {
  // Declare a scope only after Open has succeeded; it then covers the early returns as well as the
  // exceptions.
  CJob& job;
  ~LinkScope() { job.CloseDBLink(); }
};

}  // namespace

DbLogin JobDbLinkModel::Login() const {
  const CJobSettings& s = job_.GetSettings();
  DbLogin login;
  login.type = s.databaseType;
  login.dataSource = FieldText(s.address, sizeof s.address);
  login.userName = FieldText(s.userName, sizeof s.userName);
  login.password = FieldText(s.password, sizeof s.password);
  login.databaseId = FieldText(s.databaseId, sizeof s.databaseId);
  login.master = s.master != 0;
  return login;
}

void JobDbLinkModel::SetLogin(const DbLogin& login) {
  CJobSettings& s = job_.GetSettings();
  CopyToField(s.address, sizeof s.address, login.dataSource);
  CopyToField(s.userName, sizeof s.userName, login.userName);
  CopyToField(s.password, sizeof s.password, login.password);
  CopyToField(s.databaseId, sizeof s.databaseId, login.databaseId);
  s.master = login.master ? 1 : 0;
  // The table list is made anew only when the type really differs, so storing the same login again
  // keeps the entries and their ticks. The new type is written first, so the job already holds it
  // when CreateTableList runs.
  if (s.databaseType != login.type) {
    s.databaseType = login.type;
    job_.CreateTableList();
    ++version_;
  }
}

Status JobDbLinkModel::Open() {
  try {
    if (job_.OpenDBLink() == 0) return Status::Ok();
    // The reason is copied out before the link is closed, so it does not depend on what closing
    // does to the link's error text.
    const std::string why = job_.GetLinkError();
    job_.CloseDBLink();
    return Status::Error(why.empty() ? "the database link cannot be opened" : why, kLinkNotOpened);
  } catch (const std::exception& e) {
    // CvoDBExp among them: its text says why, without the password.
    job_.CloseDBLink();
    return Status::Error(e.what(), kLinkNotOpened);
  }
}

Status JobDbLinkModel::TestLink() {
  Status opened = Open();
  // Closes after success and failure alike; after a failure Open has already closed the link, so
  // this is then a second close.
  job_.CloseDBLink();
  return opened;
}

Status JobDbLinkModel::ReadTables() {
  if (Status opened = Open(); !opened.ok()) return opened;
  // From here each return closes the link, including the one for a job without a table list.
  LinkScope scope{job_};
  CTableList* list = job_.GetTableList();
  if (list == nullptr) return Status::Error("database type " + std::to_string(job_.GetSettings().databaseType) +
                                            " keeps no table list");
  try {
    // A non-zero answer is a failure whose reason is kept by the list, not by the link as in Open.
    if (job_.ReadTables() != 0) {
      const std::string why = list->LastError();
      return Status::Error(why.empty() ? "the tables of the database cannot be read" : why);
    }
  } catch (const KestrumError& e) {
    // The status is passed on whole, so its code survives; the handler below has only a text to
    // give.
    return e.status();
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
  // Reached only after a successful read, so a failed one does not make a page drop the entries it
  // holds.
  ++version_;
  return Status::Ok();
}

std::vector<TableEntry> JobDbLinkModel::Tables() const {
  std::vector<TableEntry> tables;
  const CTableList* list = job_.GetTableList();
  if (list == nullptr) return tables;
  for (int i = 0; i < list->GetCount(); ++i)
    tables.push_back({list->GetName(i), list->IsSelected(i) != 0, list->ReplColumnCount(i)});
  return tables;
}

void JobDbLinkModel::SetTables(const std::vector<TableEntry>& tables) {
  CTableList* list = job_.GetTableList();
  if (list == nullptr) return;
  // The order counts as the same when the counts match and each position has the same name. With
  // A, B, C in the list, B, A, C differs at position 0 and causes a rewrite, while A, B, C with
  // other ticks skips it and changes only the selection flags below.
  bool sameOrder = static_cast<int>(tables.size()) == list->GetCount();
  for (size_t i = 0; sameOrder && i < tables.size(); ++i)
    sameOrder = list->GetName(static_cast<int>(i)) == tables[i].name;
  if (!sameOrder) {
    // Reordered: the list is written anew in the new order (its own class
    // kept, so it stays the back-end's list).
    CTableList ordered;
    for (const TableEntry& t : tables) (void)ordered.Add(t.name, t.selected ? 1 : 0, t.replColumnCount);
    list->CopyFrom(ordered);
  }
  for (size_t i = 0; i < tables.size(); ++i) list->SetSelected(static_cast<int>(i), tables[i].selected ? 1 : 0);
}

namespace {

DataLink ToLink(const DataLinkFields& fields) {
  DataLink link;
  link.provider = fields.provider;
  link.server = fields.server;
  // Port 0 stands for "none given" and becomes an empty text, which ParseDataLink turns back into
  // 0.
  link.port = fields.port == 0 ? std::string() : std::to_string(fields.port);
  link.database = fields.database;
  link.user = fields.userName;
  link.password = fields.password;
  link.connect_timeout = fields.connectTimeout;
  link.ssl_mode = fields.sslMode;
  return link;
}

}  // namespace

Result<DataLinkFields> JobDbLinkModel::ParseDataLink(const std::string& dataSource,
                                                     const std::string& password) const {
  // The kestrum:: prefix is needed: without it the name would find this member function instead of
  // the free one.
  Result<DataLink> link = kestrum::ParseDataLink(dataSource);
  if (!link.ok()) return link.status();
  DataLinkFields fields;
  fields.provider = link->provider;
  fields.server = link->server;
  int32_t port = 0;
  const char* end = link->port.data() + link->port.size();
  // The number must take up the whole text: "1433" gives 1433, while "14x" stops early and gives
  // 0, as does "-5". An empty text or one too large for int32_t leaves port at its initial 0.
  if (std::from_chars(link->port.data(), end, port).ptr != end || port < 0) port = 0;
  fields.port = port;
  fields.database = link->database;
  fields.userName = link->user;
  // A password item of the text wins over the stored password; either way
  // it leaves the text.
  fields.password = link->password.empty() ? password : link->password;
  fields.connectTimeout = link->connect_timeout;
  fields.sslMode = link->ssl_mode;
  return fields;
}

Result<std::string> JobDbLinkModel::ComposeDataLink(const DataLinkFields& fields) const {
  return kestrum::ComposeDataLink(ToLink(fields));
}

Status JobDbLinkModel::TestDataLink(const DataLinkFields& fields) {
  Status linked = TestDataLinkConnection(ToLink(fields));
  if (linked.ok()) return linked;
  // Whatever code the failure came with, the caller gets kLinkNotOpened and the original message.
  return Status::Error(linked.message(), kLinkNotOpened);
}

Result<std::vector<std::string>> JobDbLinkModel::OdbcDataSources() { return ListOdbcDataSourceNames(); }

}  // namespace kestrum::console
