/*
 * Builds a set of jobs that exchange files through one shared mailbox directory, and runs their
 * sends and receives against test databases. A job must be added before it can run. Ordinary runs
 * go through the engine in this process, while a run to be killed goes to the test driver as a
 * child process, which gets the same jobs from a saved document. The free functions make, fill and
 * read the replicated tables, so that a test can compare what two databases hold after an
 * exchange.
 */
#include "interchange/replication_site.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/registry_key.h"
#include "engine/job/run_dates.h"

namespace kestrum::test {

// Uses up a reading, so whatever reads the clock next gets a later second than this text.
std::string TestClock::TickText() { return FormatRunDate(Tick()); }

// dir_ is declared before mailbox_, so it already exists when the mailbox path is built from it.
ReplicationSite::ReplicationSite()
    : clock_(LocalTime(2031, 6, 2, 9, 0, 0)), mailbox_(dir_.File("mailbox")) {
  std::filesystem::create_directory(mailbox_);
}

std::shared_ptr<CJob> ReplicationSite::AddJob(int id, const std::string& name, const std::string& databaseId,
                                              bool master, TestDatabase& db,
                                              const std::vector<std::string>& tables) {
  const std::string local = LocalDir(id);
  std::filesystem::create_directory(local);
  FileTransportJobSpec spec;
  spec.id = id;
  spec.name = name;
  spec.databaseId = databaseId;
  spec.dsn = db.dsn();
  spec.user = db.user();
  spec.password = db.password();
  spec.localDir = local;
  // local already ends in "/", so job 1001 gets MBox1001/kestrum.st.
  spec.idIndexPath = local + "kestrum.st";
  spec.mailbox = mailbox_;
  spec.master = master;
  Result<std::shared_ptr<CJob>> made = MakeFileTransportJob(spec);
  if (!made.ok()) throw std::runtime_error(made.status().message());
  std::shared_ptr<CJob> job = *made;
  job->GetIdentity().retryDelay = 10;
  for (const std::string& table : tables) job->GetTableList()->Add(table, 1, 2);
  // The job keeps a pointer to this site, so the site must stay at its address while the job can
  // run.
  job->SetClock([this] { return clock_.Tick(); });
  return engine_.Add(job);
}

int ReplicationSite::ReceiveKilledAt(int id, const std::string& point) {
  const std::string document = dir_.File("jobs.kst");
  // The child shares no memory with this process: jobs added since the last call reach it because
  // the document is saved anew here.
  if (Status st = engine_.manager().SaveFile(document); !st.ok()) throw std::runtime_error(st.message());
  // Set in front of the command, the variable holds for this one process, so a later receive is
  // not killed.
  return Shell("KESTRUM_TEST_CRASH_AT='" + point + "' '" + KESTRUM_TEST_DRIVER + "' run '" + document + "' " +
               std::to_string(id) + ":receive >/dev/null 2>&1");
}

std::string ReplicationSite::LocalDir(int id) const { return dir_.File("MBox" + std::to_string(id)) + "/"; }

namespace {

// A directory the site made is expected to be there: one that went
// missing fails the test rather than reading as empty.
std::vector<std::string> ListMadeDir(const std::string& dir) {
  if (!Exists(dir)) throw std::runtime_error("no directory " + dir);
  return ListDir(dir);
}

}  // namespace

std::vector<std::string> ReplicationSite::MailboxFiles() const { return ListMadeDir(mailbox_); }

std::vector<std::string> ReplicationSite::LocalFiles(int id) const { return ListMadeDir(LocalDir(id)); }

std::string ReplicationSite::Value(int id, const std::string& name) const {
  const std::string key = "SOFTWARE\\Vornak\\Kestrum\\Job" + std::to_string(id);
  CRegistryKey reg(nullptr, key.c_str());
  char text[256] = {};
  // A stored empty value and a missing one both come back as "".
  return reg.ReadString(text, sizeof text, name.c_str()) == 1 ? std::string(text) : std::string();
}

void ReplicationSite::SetValue(int id, const std::string& name, const std::string& value) {
  const std::string key = "SOFTWARE\\Vornak\\Kestrum\\Job" + std::to_string(id);
  CRegistryKey reg(nullptr, key.c_str());
  if (reg.WriteString(value.c_str(), name.c_str()) != 1) throw std::runtime_error("cannot write " + name);
}

const std::vector<std::string>& ReceiveCrashPoints() {
  static const std::vector<std::string> points = {
      "receive-fetched",      "import-committed",       "import-ids-noted",       "import-dates-settled",
      "import-sequence-stored", "import-index-committed", "receive-before-raise",
  };
  return points;
}

void CreateReplicatedTable(TestDatabase& db, const std::string& table) {
  db.Execute("CREATE TABLE " + table +
             " (k INTEGER PRIMARY KEY, name VARCHAR(100), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
}

void AddRow(TestDatabase& db, const std::string& table, int k, const std::string& name, const std::string& upd) {
  db.Execute("INSERT INTO " + table + " (k, name, VOREPL_ID, VOREPL_UPD) VALUES (" + std::to_string(k) + ", '" +
             name + "', NULL, '" + upd + "')");
}

std::vector<DbRow> Rows(TestDatabase& db, const std::string& table) {
  std::vector<DbRow> rows = db.Query("SELECT VOREPL_ID, k, name, VOREPL_UPD FROM " + table + " ORDER BY VOREPL_ID");
  for (DbRow& row : rows) {
    // "2031-06-02 09:00:00" is 19 characters, so a fraction of a second is cut off before rows are
    // compared; NULL stays NULL.
    if (row[3]) row[3] = row[3]->substr(0, 19);
  }
  return rows;
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // system() answers a wait status, not an exit code. A shell ended by a signal gives -1, which no
  // exit code (0 to 255) can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kestrum::test
