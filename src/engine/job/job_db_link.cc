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
#include "platform/crash_point.h"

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
  // The since-time of the next export is not moved by a send: a partner
  // that never fetched this cabinet finds its rows in the next one, which
  // replaces it. Only a receive moves it (FinishReceive).
  CRegistryKey key(nullptr, KeyPath().c_str());
  key.WriteString(sendStart_.c_str(), kLastDate);
  sendStart_.clear();
}

void CJob::BeginReceive() { filesImported_ = 0; }

Status CJob::SettleRunDates(const std::string& since) {
  CRegistryKey key(nullptr, KeyPath().c_str());
  auto write = [&](const std::string& value, const char* name) -> Status {
    if (key.WriteString(value.c_str(), name) == 1) return Status::Ok();
    return Status::Error("the run date \"" + std::string(name) + "\" cannot be stored: " + key.status().message());
  };
  if (!settings_.master) {
    // The master's file answers the slave's cabinets sent up to "LastDate".
    runDate_ = ReadRunDate(key, kLastDate);
    if (runDate_.empty()) runDate_ = kNoRunDate;
    return write(runDate_, kLastSuccDate);
  }
  // The rows just applied carry their sender's times, which may be earlier
  // than anything the master exported since: the next export reaches back
  // to the file's since-time, at once (a send before the receive ends
  // takes them along) and in the date that the receive's end moves to.
  runDate_ = ReadRunDate(key, kLastSuccDate);
  if (!runDate_.empty() && !since.empty() && runDate_ > since) {
    if (Status st = write(since, kLastSuccDate); !st.ok()) return st;
  }
  // That date is no later than the start of the master's last placed send:
  // its changes since then are in no cabinet the slave is known to have.
  std::string pending = ReadRunDate(key, kPendingSuccDate);
  if (pending.empty()) pending = ReadRunDate(key, kLastDate);
  if (pending.empty()) pending = kNoRunDate;
  if (!since.empty() && since < pending) pending = since;
  return write(pending, kPendingSuccDate);
}

void CJob::FinishReceive() {
  if (!settings_.master) return;
  CRegistryKey key(nullptr, KeyPath().c_str());
  const std::string pending = ReadRunDate(key, kPendingSuccDate);
  // A receive that applied nothing leaves the since-time as it was.
  if (pending.empty()) return;
  CrashPoint("receive-before-raise");
  if (key.WriteString(pending.c_str(), kLastSuccDate) == 1) key.WriteString("", kPendingSuccDate);
}

int CJob::ImportFile(const std::string& path) {
  LinkScope scope{*this};
  if (OpenDBLink() != 0) return -1;
  connection_->SetTableList(GetTableList());
  const std::string keyPath = KeyPath();
  const int r = connection_->FileToTables(path.c_str(), settings_.idIndexPath, keyPath.c_str(),
                                          [this](const std::string& since) { return SettleRunDates(since); });
  CrashPoint("import-sequence-stored");
  if (r == 1) {
    // Harmless when the file came twice; with a sender whose counters were
    // lost, the numbers show why its files are not applied.
    Log().Write("Exchange file applied before, skipped: ", connection_->Skipped().c_str());
  } else if (r != 0) {
    linkError_ = "the exchange file " + path + " was not applied: " + connection_->LastError();
  }
  if (r == 0 || r == 1) {
    if (++filesImported_ == 1) CommitIdIndex();
    CrashPoint("import-index-committed");
  }
  rowsInserted_ = connection_->RowsInserted;
  rowsUpdated_ = connection_->RowsUpdated;
  rowsDeleted_ = connection_->RowsDeleted;
  return r;
}

}  // namespace kestrum
