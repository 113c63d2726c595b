#include "interchange/replication_site.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "engine/param_record_factory.h"
#include "engine/registry/registry_key.h"
#include "engine/run_dates.h"
#include "engine/transport_params.h"
#include "platform/text_field.h"

namespace kestrum::test {

std::string TestClock::TickText() { return FormatRunDate(Tick()); }

std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

ReplicationSite::ReplicationSite()
    : clock_(LocalTime(2031, 6, 2, 9, 0, 0)), mailbox_(dir_.File("mailbox")) {
  std::filesystem::create_directory(mailbox_);
}

std::shared_ptr<CJob> ReplicationSite::AddJob(int id, const std::string& name, const std::string& databaseId,
                                              bool master, TestDatabase& db,
                                              const std::vector<std::string>& tables) {
  auto job = NewJob(id, name);
  CJobSettings& s = job->GetSettings();
  const std::string local = LocalDir(id);
  std::filesystem::create_directory(local);
  CopyToField(s.databaseId, sizeof s.databaseId, databaseId);
  CopyToField(s.address, sizeof s.address, db.dsn());
  CopyToField(s.userName, sizeof s.userName, db.user());
  CopyToField(s.password, sizeof s.password, db.password());
  CopyToField(s.localDir, sizeof s.localDir, local);
  CopyToField(s.idIndexPath, sizeof s.idIndexPath, local + "kestrum.st");
  s.master = master ? 1 : 0;
  s.databaseType = 0;
  job->CreateTableList();
  for (const std::string& table : tables) job->GetTableList()->Add(table, 1, 2);
  auto action = NewAction("File Transport");
  auto* params = static_cast<CFileTransportParams*>(action->GetRecord());
  CopyToField(params->remoteDirectory, sizeof params->remoteDirectory, mailbox_);
  job->AddAction(std::move(action));
  job->SetClock([this] { return clock_.Tick(); });
  return engine_.Add(job);
}

std::string ReplicationSite::LocalDir(int id) const { return dir_.File("MBox" + std::to_string(id)) + "/"; }

std::vector<std::string> ReplicationSite::MailboxFiles() const { return ListDir(mailbox_); }

std::vector<std::string> ReplicationSite::LocalFiles(int id) const { return ListDir(LocalDir(id)); }

std::string ReplicationSite::Value(int id, const std::string& name) const {
  const std::string key = "SOFTWARE\\Vornak\\Kestrum\\Job" + std::to_string(id);
  CRegistryKey reg(nullptr, key.c_str());
  char text[256] = {};
  return reg.ReadString(text, sizeof text, name.c_str()) == 1 ? std::string(text) : std::string();
}

void ReplicationSite::SetValue(int id, const std::string& name, const std::string& value) {
  const std::string key = "SOFTWARE\\Vornak\\Kestrum\\Job" + std::to_string(id);
  CRegistryKey reg(nullptr, key.c_str());
  if (reg.WriteString(value.c_str(), name.c_str()) != 1) throw std::runtime_error("cannot write " + name);
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kestrum::test
