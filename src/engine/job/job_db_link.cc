// The job's database link: connections and table lists of its database
// type, and the run dates that decide from which time on rows are exported.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/db_connection.h"
#include "data/backends/backend_registry.h"
#include "data/db_link_info.h"
#include "data/vo_db_exp.h"
#include "engine/job/job.h"
#include "platform/registry_key.h"
#include "engine/job/run_dates.h"

namespace kestrum {

namespace {

// A table list for a loaded job: its back-end's when this build has one,
// else a plain list that keeps the stored tables for saving; none for a
// type that does not exist.
std::unique_ptr<CTableList> NewTableList(int32_t databaseType) {
  const BackendEntry* backend = FindBackend(databaseType);
  if (backend == nullptr) return nullptr;
  return backend->make_table_list ? backend->make_table_list() : std::make_unique<CTableList>();
}

// Reads run date `name` of the key; missing, unreadable or no date: empty.
std::string ReadRunDate(CRegistryKey& key, const char* name) {
  char text[40] = {};
  if (key.ReadString(text, sizeof text, name) != 1) return std::string();
  return IsRunDate(text) ? std::string(text) : std::string();
}

// Closes the job's database link when the run that opened it leaves.
struct LinkScope {
  CJob& job;
  ~LinkScope() { job.CloseDBLink(); }
};

}  // namespace

std::string CJob::KeyPath() const { return std::string(kProductKey) + "\\Job" + std::to_string(GetId()); }

void CJob::ReplaceTableList() {
  std::unique_ptr<CTableList> fresh = NewTableList(settings_.databaseType);
  std::unique_ptr<CTableList> old;
  {
    std::lock_guard list(tableListMutex_);
    old = std::move(tableList_);
    tableList_ = std::move(fresh);
  }
}

std::string CJob::Now() const {
  const std::time_t now = clock_ ? clock_() : std::time(nullptr);
  return FormatRunDate(now);
}

void CJob::FormatNow() { runDate_ = Now(); }

int CJob::OpenDBLink() {
  linkError_.clear();
  CloseDBLink();
  Result<std::unique_ptr<CDBConnection>> made = CreateDBConnection(settings_.databaseType);
  if (!made.ok()) {
    linkError_ = "Job " + std::to_string(GetId()) + " cannot reach its database: " + made.status().message();
    return 1;
  }
  connection_ = std::move(*made);
  {
    std::lock_guard list(tableListMutex_);
    if (!tableList_) tableList_ = NewTableList(settings_.databaseType);
  }
  const CDBLinkInfo info(settings_.address, settings_.userName, settings_.password);
  return connection_->Connect(info) == 0 ? 0 : 1;
}

void CJob::CloseDBLink() {
  if (!connection_) return;
  connection_->Close();
  connection_.reset();
}

int CJob::ReadTables() {
  CTableList* list = GetTableList();
  if (list == nullptr || !connection_) return 1;
  return list->Enumerate(*connection_);
}

int CJob::CommitIdIndex() { return connection_ ? connection_->CommitIdIndex() : 1; }

int CJob::ExportChanges(const std::string& path) {
  sendStart_.clear();
  // A file left by an earlier send that was stopped or failed must never be
  // packed in place of this export's.
  if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
    const int err = errno;
    throw CvoDBExp("the old exchange file " + path + " cannot be removed (" + std::strerror(err) +
                       "); nothing was exported",
                   2);
  }
  // Each export opens and closes its own link, also when it throws.
  LinkScope scope{*this};
  if (OpenDBLink() != 0) throw CvoDBExp(linkError_, 1);
  connection_->SetTableList(GetTableList());
  const std::string keyPath = KeyPath();
  {
    CRegistryKey key(nullptr, keyPath.c_str());
    // The time is taken before the export, so rows changed while it runs
    // go out with the next one; it becomes a run date only once this send
    // has placed its cabinet (FinishSend).
    sendStart_ = Now();
    runDate_ = ReadRunDate(key, kLastSuccDate);
    if (runDate_.empty()) runDate_ = kNoRunDate;
  }
  // The data layer takes the id only as two digits and refuses others.
  std::memcpy(connection_->DatabaseId, settings_.databaseId, sizeof connection_->DatabaseId);
  connection_->DatabaseId[2] = '\0';
  const int r = connection_->TablesToFile(path.c_str(), settings_.idIndexPath, keyPath.c_str(), runDate_.c_str());
  if (r != 0) {
    std::remove(path.c_str());
    sendStart_.clear();
    throw CvoDBExp("the export of job " + std::to_string(GetId()) + " failed: " + connection_->LastError(),
                   r == 2 ? 2 : 16);
  }
  return 0;
}

void CJob::FinishSend() {
  if (sendStart_.empty()) return;
  CRegistryKey key(nullptr, KeyPath().c_str());
  key.WriteString(sendStart_.c_str(), settings_.master ? kLastSuccDate : kLastDate);
  sendStart_.clear();
}

void CJob::BeginReceive() { filesImported_ = 0; }

int CJob::ImportFile(const std::string& path) {
  LinkScope scope{*this};
  if (OpenDBLink() != 0) return -1;
  connection_->SetTableList(GetTableList());
  const std::string keyPath = KeyPath();
  const int r = connection_->FileToTables(path.c_str(), settings_.idIndexPath, keyPath.c_str());
  if (r == 0) {
    CRegistryKey key(nullptr, keyPath.c_str());
    if (settings_.master) {
      // The rows just applied carry their sender's times, which may be
      // earlier than anything the master exported since: the next export
      // must reach back to the file's since-time. A master that never sent
      // (no date) exports everything anyway.
      runDate_ = ReadRunDate(key, kLastSuccDate);
      const std::string since = connection_->GetSinceTime();
      if (!runDate_.empty() && !since.empty() && runDate_ > since) key.WriteString(since.c_str(), kLastSuccDate);
    } else {
      runDate_ = ReadRunDate(key, kLastDate);
      if (runDate_.empty()) runDate_ = kNoRunDate;
      key.WriteString(runDate_.c_str(), kLastSuccDate);
    }
  } else if (r != 1) {
    linkError_ = "the exchange file " + path + " was not applied: " + connection_->LastError();
  }
  if (r == 0 || r == 1) {
    if (++filesImported_ == 1) CommitIdIndex();
  }
  rowsInserted_ = connection_->RowsInserted;
  rowsUpdated_ = connection_->RowsUpdated;
  rowsDeleted_ = connection_->RowsDeleted;
  return r;
}

}  // namespace kestrum
