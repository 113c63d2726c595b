#include "console/binding/job_db_link_model.h"

#include <exception>

#include "data/backends/backend_registry.h"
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
  if (s.databaseType != login.type) {
    s.databaseType = login.type;
    job_.CreateTableList();
    ++version_;
  }
}

Status JobDbLinkModel::Open() {
  try {
    if (job_.OpenDBLink() == 0) return Status::Ok();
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
  job_.CloseDBLink();
  return opened;
}

Status JobDbLinkModel::ReadTables() {
  if (Status opened = Open(); !opened.ok()) return opened;
  LinkScope scope{job_};
  CTableList* list = job_.GetTableList();
  if (list == nullptr) return Status::Error("database type " + std::to_string(job_.GetSettings().databaseType) +
                                            " keeps no table list");
  try {
    if (job_.ReadTables() != 0) {
      const std::string why = list->LastError();
      return Status::Error(why.empty() ? "the tables of the database cannot be read" : why);
    }
  } catch (const KestrumError& e) {
    return e.status();
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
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

Result<DataLinkFields> JobDbLinkModel::ParseDataLink(const std::string&, const std::string&) const {
  return CreateDBConnection(kDataLinkType).status();
}

Result<std::string> JobDbLinkModel::ComposeDataLink(const DataLinkFields&) const {
  return CreateDBConnection(kDataLinkType).status();
}

Status JobDbLinkModel::TestDataLink(const DataLinkFields& fields) {
  Result<std::string> text = ComposeDataLink(fields);
  if (!text.ok()) return text.status();
  Result<std::unique_ptr<CDBConnection>> connection = CreateDBConnection(kDataLinkType);
  if (!connection.ok()) return connection.status();
  try {
    const int r = (*connection)->Connect(CDBLinkInfo(*text, fields.userName, fields.password));
    (*connection)->Close();
    return r == 0 ? Status::Ok() : Status::Error("the data source cannot be connected", kLinkNotOpened);
  } catch (const std::exception& e) {
    return Status::Error(e.what(), kLinkNotOpened);
  }
}

Result<std::vector<std::string>> JobDbLinkModel::OdbcDataSources() { return ListOdbcDataSourceNames(); }

}  // namespace kestrum::console
