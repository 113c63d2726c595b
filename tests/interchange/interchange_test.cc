// Sends and receives from end to end: jobs run by the job manager on their
// own threads, real databases through ODBC, cabinets in a mailbox
// directory, the registry store and the activity log.
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/job/run_dates.h"
#include "interchange/replication_site.h"
#include "support/test_databases.h"
#include "support/test_files.h"

namespace kestrum {
namespace {

using test::AddRow;
using test::CreateReplicatedTable;
using test::DbKind;
using test::DbRow;
using test::ListDir;
using test::ReadFile;
using test::LogLine;
using test::ReplicationSite;
using test::Rows;
using test::Shell;
using test::TestDatabase;
using test::WriteFile;

using Names = std::vector<std::string>;
using Lines = std::vector<LogLine>;

constexpr int kMaster = 1001;
constexpr int kSlave = 1002;

void CreateTables(TestDatabase& db) {
  for (const char* table : {"items", "notes"}) CreateReplicatedTable(db, table);
}

std::unique_ptr<TestDatabase> NewDatabase(DbKind kind) {
  std::string why;
  std::unique_ptr<TestDatabase> db = TestDatabase::Create(kind, &why);
  if (!db) throw std::runtime_error(why);
  CreateTables(*db);
  return db;
}

Lines SendLines(int id, const std::string& name) {
  return {{id, "Starting File Transport for job ", ""},
          {id, "Started send for job ", name},
          {id, "Interchange succeeded for job ", name}};
}

Lines ReceiveLines(int id, const std::string& name) {
  return {{id, "Starting File Transport for job ", ""},
          {id, "Started receive for job ", name},
          {id, "Interchange succeeded for job ", name}};
}

// The last line of `lines` is an error whose text holds `part`.
void ExpectErrorLast(const Lines& lines, const std::string& part) {
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().message, "ERROR : ");
  EXPECT_NE(lines.back().parameter.find(part), std::string::npos) << lines.back().parameter;
}

// One master and one slave on each pair of databases.
class RoundTripTest : public test::AcrossDatabases {
 protected:
  void SetUp() override {
    AcrossDatabases::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CreateTables(source());
    CreateTables(target());
    site = std::make_unique<ReplicationSite>();
    site->AddJob(kMaster, "Master", "01", true, source(), {"ITEMS"});
    site->AddJob(kSlave, "Slave", "02", false, target(), {"ITEMS"});
  }
  void TearDown() override { site.reset(); }

  std::unique_ptr<ReplicationSite> site;
};
KESTRUM_ACROSS_DATABASES(RoundTripTest);

// The road of a send and of a receive, each way: the file names, the
// registry values and the log lines at every step.
TEST_P(RoundTripTest, ASendAndAReceiveEachWayBringBothDatabasesInStep) {
  AddRow(source(), "items", 1, "made on the master", site->clock().TickText());
  AddRow(target(), "items", 2, "made on the slave", site->clock().TickText());

  const std::string slaveSendTime = FormatRunDate(site->clock().Peek());
  ASSERT_EQ(site->Send(kSlave), 0);
  EXPECT_EQ(site->MailboxFiles(), Names{"kst02S.02S"});
  EXPECT_EQ(Shell("cabextract -q -t '" + site->Mailbox() + "/kst02S.02S' >/dev/null"), 0);
  EXPECT_EQ(Shell("cabextract -l '" + site->Mailbox() + "/kst02S.02S' | grep -q ' kst02S.dat$'"), 0);
  EXPECT_EQ(site->LocalFiles(kSlave), Names{"kestrum.st_"});  // no exchange file, no cabinet
  EXPECT_EQ(site->Value(kSlave, "ExchangeSeq"), "1");
  EXPECT_EQ(site->Value(kSlave, "LastDate"), slaveSendTime);
  EXPECT_EQ(site->Value(kSlave, "LastSuccDate"), "");
  EXPECT_EQ(site->LinesOf(kSlave), SendLines(kSlave, "Slave"));

  ASSERT_EQ(site->Receive(kMaster), 0);
  EXPECT_EQ(site->MailboxFiles(), Names{"kst02S.02S"});  // a receive leaves the mailbox as it was
  EXPECT_EQ(site->LocalFiles(kMaster), Names{"kestrum.st"});  // only the ids the import inserted
  EXPECT_EQ(site->Value(kMaster, "02"), "1");
  // A master that never placed a cabinet exports everything.
  EXPECT_EQ(site->Value(kMaster, "LastSuccDate"), "1990-01-01 01:01:01");
  EXPECT_EQ(site->Value(kMaster, "PendingSuccDate"), "");
  EXPECT_EQ(Rows(source()).size(), 2u);
  EXPECT_EQ(site->LinesOf(kMaster), ReceiveLines(kMaster, "Master"));

  const std::string masterSendTime = FormatRunDate(site->clock().Peek());
  ASSERT_EQ(site->Send(kMaster), 0);
  EXPECT_EQ(site->MailboxFiles(), (Names{"kst01M.01M", "kst02S.02S"}));
  EXPECT_EQ(Shell("cabextract -q -t '" + site->Mailbox() + "/kst01M.01M' >/dev/null"), 0);
  EXPECT_EQ(site->Value(kMaster, "ExchangeSeq"), "1");
  // A send moves no since-time: the slave may never fetch this cabinet.
  EXPECT_EQ(site->Value(kMaster, "LastSuccDate"), "1990-01-01 01:01:01");
  EXPECT_EQ(site->Value(kMaster, "LastDate"), masterSendTime);

  ASSERT_EQ(site->Receive(kSlave), 0);
  EXPECT_EQ(site->Value(kSlave, "01"), "1");
  EXPECT_EQ(site->Value(kSlave, "LastSuccDate"), slaveSendTime);
  EXPECT_EQ(site->LocalFiles(kSlave), Names{"kestrum.st"});  // the receive made the id index current
  EXPECT_EQ(Rows(target()), Rows(source()));
  Lines slave = SendLines(kSlave, "Slave");
  for (const LogLine& line : ReceiveLines(kSlave, "Slave")) slave.push_back(line);
  EXPECT_EQ(site->LinesOf(kSlave), slave);
}

// A master and one or more slaves on SQLite, for the rules of the run
// dates and the failures.
class InterchangeTest : public ::testing::Test {
 protected:
  InterchangeTest() : master(NewDatabase(DbKind::kSqlite)), slave(NewDatabase(DbKind::kSqlite)) {
    site = std::make_unique<ReplicationSite>();
    site->AddJob(kMaster, "Master", "01", true, *master, {"ITEMS"});
    site->AddJob(kSlave, "Slave", "02", false, *slave, {"ITEMS"});
  }
  ~InterchangeTest() override { site.reset(); }

  // Slave send, master receive and send, slave receive; each must succeed.
  void Cycle() {
    ASSERT_EQ(site->Send(kSlave), 0);
    ASSERT_EQ(site->Receive(kMaster), 0);
    ASSERT_EQ(site->Send(kMaster), 0);
    ASSERT_EQ(site->Receive(kSlave), 0);
  }
  std::string Now() { return site->clock().TickText(); }

  std::unique_ptr<TestDatabase> master;
  std::unique_ptr<TestDatabase> slave;
  std::unique_ptr<ReplicationSite> site;
};

// The master's own changes made between its send and a receive that
// brings nothing new still go out with its next send.
TEST_F(InterchangeTest, TheMastersChangesBeforeAReceiveWithNothingNewGoOutNext) {
  AddRow(*master, "items", 1, "first", Now());
  Cycle();
  const std::string masterSendTime = site->Value(kMaster, "LastSuccDate");
  ASSERT_FALSE(masterSendTime.empty());

  master->Execute("UPDATE items SET name = 'changed after the send', VOREPL_UPD = '" + Now() + "' WHERE k = 1");
  AddRow(*master, "items", 2, "added after the send", Now());
  ASSERT_EQ(site->Receive(kMaster), 0);  // the slave's file again: applied before
  EXPECT_EQ(site->Value(kMaster, "LastSuccDate"), masterSendTime);

  ASSERT_EQ(site->Send(kMaster), 0);
  ASSERT_EQ(site->Receive(kSlave), 0);
  EXPECT_EQ(Rows(*slave), Rows(*master));
  EXPECT_EQ(Rows(*slave).size(), 2u);
}

// Exchanges out of their cycle. A cabinet replaces the node's earlier one in
// the mailbox, so each must carry whatever the partner may not have yet.
// In each order below the master's change reaches the slave, and the
// slave's the master.
TEST_F(InterchangeTest, OutOfCycleOrdersLoseNothing) {
  struct Order {
    const char* what;
    std::function<void()> steps;          // after a cycle and a change on each side
    size_t rows;                                  // on each side at the end
  };
  const Order orders[] = {
      {"the master sends twice before the slave receives",
       [this] {
         ASSERT_EQ(site->Send(kMaster), 0);
         AddRow(*master, "items", 20, "after the first send", Now());
         ASSERT_EQ(site->Send(kMaster), 0);  // replaces the first cabinet
         ASSERT_EQ(site->Receive(kSlave), 0);
         ASSERT_EQ(site->Send(kSlave), 0);
         ASSERT_EQ(site->Receive(kMaster), 0);
       },
       4},
      {"a receive applies nothing between the master's sends",
       [this] {
         ASSERT_EQ(site->Receive(kMaster), 0);  // the slave's last cabinet again
         ASSERT_EQ(site->Send(kMaster), 0);
         ASSERT_EQ(site->Send(kSlave), 0);
         ASSERT_EQ(site->Receive(kMaster), 0);
         ASSERT_EQ(site->Send(kMaster), 0);
         ASSERT_EQ(site->Receive(kSlave), 0);
       },
       3},
      {"the slave sends again before it applied the master's cabinet",
       [this] {
         ASSERT_EQ(site->Send(kMaster), 0);
         ASSERT_EQ(site->Send(kSlave), 0);
         ASSERT_EQ(site->Receive(kMaster), 0);
         ASSERT_EQ(site->Send(kMaster), 0);  // replaces the cabinet the slave never fetched
         ASSERT_EQ(site->Receive(kSlave), 0);
         ASSERT_EQ(site->Send(kSlave), 0);
         ASSERT_EQ(site->Receive(kMaster), 0);
       },
       3},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.what);
    master->Execute("DELETE FROM items");
    slave->Execute("DELETE FROM items");
    site.reset();  // its registry store goes with it
    site = std::make_unique<ReplicationSite>();
    site->AddJob(kMaster, "Master", "01", true, *master, {"ITEMS"});
    site->AddJob(kSlave, "Slave", "02", false, *slave, {"ITEMS"});
    AddRow(*master, "items", 1, "from the start", Now());
    ASSERT_NO_FATAL_FAILURE(Cycle());
    AddRow(*master, "items", 2, "changed on the master", Now());
    AddRow(*slave, "items", 3, "changed on the slave", Now());
    ASSERT_NO_FATAL_FAILURE(order.steps());
    EXPECT_EQ(Rows(*slave).size(), order.rows);
    EXPECT_EQ(Rows(*master), Rows(*slave));
  }
}

// A slave's change stamped in the second its send began (made while the
// export ran) goes out with its next send.
TEST_F(InterchangeTest, ASlavesChangeMadeDuringItsSendGoesOutWithItsNextSend) {
  AddRow(*slave, "items", 1, "before", Now());
  const std::string sendTime = FormatRunDate(site->clock().Peek());
  ASSERT_EQ(site->Send(kSlave), 0);
  slave->Execute("UPDATE items SET name = 'during the send', VOREPL_UPD = '" + sendTime + "' WHERE k = 1");
  ASSERT_EQ(site->Receive(kMaster), 0);
  ASSERT_EQ(site->Send(kMaster), 0);
  ASSERT_EQ(site->Receive(kSlave), 0);
  EXPECT_EQ(site->Value(kSlave, "LastSuccDate"), sendTime);
  ASSERT_EQ(site->Send(kSlave), 0);
  ASSERT_EQ(site->Receive(kMaster), 0);
  EXPECT_EQ(Rows(*master), Rows(*slave));
  EXPECT_EQ(*Rows(*master).at(0).at(2), "during the send");
}

// A send that fails after its export moves no run date, so what it
// exported goes out with the next send that succeeds.
TEST_F(InterchangeTest, ASendThatFailsKeepsTheRunDatesItHad) {
  Cycle();
  const std::string slaveLastDate = site->Value(kSlave, "LastDate");
  const std::string masterSince = site->Value(kMaster, "LastSuccDate");
  AddRow(*slave, "items", 1, "sent when the mailbox is back", Now());
  AddRow(*master, "items", 2, "also", Now());

  std::filesystem::rename(site->Mailbox(), site->Mailbox() + ".away");
  EXPECT_EQ(site->Send(kSlave), 1);
  EXPECT_EQ(site->Send(kMaster), 1);
  EXPECT_EQ(site->Value(kSlave, "LastDate"), slaveLastDate);
  EXPECT_EQ(site->Value(kMaster, "LastSuccDate"), masterSince);
  std::filesystem::rename(site->Mailbox() + ".away", site->Mailbox());

  ASSERT_EQ(site->Send(kMaster), 0);
  ASSERT_EQ(site->Receive(kSlave), 0);  // LastSuccDate := the last LastDate of a send that succeeded
  EXPECT_EQ(site->Value(kSlave, "LastSuccDate"), slaveLastDate);
  Cycle();
  EXPECT_EQ(Rows(*master), Rows(*slave));
  EXPECT_EQ(Rows(*master).size(), 2u);
}

// A slave whose registry store was lost numbers its files from 1 again: the
// master skips them as applied before, and says so with both numbers.
TEST_F(InterchangeTest, AFileSkippedAsAppliedBeforeIsLoggedWithBothSequenceNumbers) {
  AddRow(*slave, "items", 1, "first", Now());
  ASSERT_EQ(site->Send(kSlave), 0);
  ASSERT_EQ(site->Send(kSlave), 0);
  ASSERT_EQ(site->Receive(kMaster), 0);
  EXPECT_EQ(site->Value(kMaster, "02"), "2");
  site->SetValue(kSlave, "ExchangeSeq", "0");  // the store lost
  AddRow(*slave, "items", 2, "after the loss", Now());
  ASSERT_EQ(site->Send(kSlave), 0);
  ASSERT_EQ(site->Receive(kMaster), 0);
  EXPECT_EQ(Rows(*master).size(), 1u);
  const Lines lines = site->LinesOf(kMaster);
  ASSERT_GE(lines.size(), 2u);
  const LogLine& skipped = lines[lines.size() - 2];
  EXPECT_EQ(skipped.message, "Exchange file applied before, skipped: ");
  EXPECT_NE(skipped.parameter.find("from database 02 carries the sequence number 1, but number 2 from that "
                                   "database was applied before"),
            std::string::npos)
      << skipped.parameter;
}

// The master's since-time comes down to the earliest since-time of the
// files it applies; a slave's becomes the time of its last send.
TEST_F(InterchangeTest, TheMastersSinceTimeComesDownToTheEarliestFileItApplies) {
  auto third = NewDatabase(DbKind::kSqlite);
  site->AddJob(1003, "Slave 3", "03", false, *third, {"ITEMS"});
  site->SetValue(kSlave, "LastSuccDate", "2000-01-04 09:00:00");
  site->SetValue(1003, "LastSuccDate", "2000-01-03 08:00:00");
  site->SetValue(kMaster, "LastSuccDate", "2000-01-04 12:00:00");
  site->SetValue(kMaster, "LastDate", "2000-01-04 12:00:00");
  site->clock().Set(test::LocalTime(2000, 1, 5, 10, 0, 0));
  ASSERT_EQ(site->Send(kSlave), 0);
  EXPECT_EQ(site->Value(kSlave, "LastDate"), "2000-01-05 10:00:00");
  ASSERT_EQ(site->Send(1003), 0);
  ASSERT_EQ(site->Receive(kMaster), 0);
  EXPECT_EQ(site->Value(kMaster, "LastSuccDate"), "2000-01-03 08:00:00");
  ASSERT_EQ(site->Send(kMaster), 0);
  ASSERT_EQ(site->Receive(kSlave), 0);
  EXPECT_EQ(site->Value(kSlave, "LastSuccDate"), "2000-01-05 10:00:00");
}

// An export that fails ends the send: nothing is packed or placed, and an
// exchange file left by an earlier send is not shipped instead.
TEST_F(InterchangeTest, AFailedExportEndsTheSendAndShipsNothing) {
  struct Case {
    const char* what;
    std::function<void(CJob&)> spoil;
    const char* error;
  };
  const Case cases[] = {
      {"a selected table the database lacks",
       [](CJob& job) { job.GetTableList()->Add("MISSING", 1, 2); }, "MISSING"},
      {"a data source that does not exist",
       [](CJob& job) { std::strcpy(job.GetSettings().address, "no_such_source"); },
       "Unable to connect to no_such_source using username : "},
      {"a database id that is not two digits",
       [](CJob& job) { std::strcpy(job.GetSettings().databaseId, "2"); }, "two decimal digits"},
  };
  int id = 1010;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto job = site->AddJob(id, "Broken", "02", false, *slave, {"ITEMS"});
    c.spoil(*job);
    const std::string stale = site->LocalDir(id) + (std::string("kst") + job->GetSettings().databaseId + "S.dat");
    WriteFile(stale, "an exchange file from an earlier send");
    EXPECT_EQ(site->Send(id), 1);
    const Lines lines = site->LinesOf(id);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], (LogLine{id, "Started send for job ", "Broken"}));
    ExpectErrorLast(lines, c.error);
    EXPECT_EQ(site->MailboxFiles(), Names{});
    EXPECT_FALSE(std::filesystem::exists(stale));
    ++id;
  }
}

// An import that fails fails the receive, stops it at that file, and does
// not count the file as applied: it is applied when it comes again.
TEST_F(InterchangeTest, AFailedImportFailsTheReceiveAndTheFileIsAppliedWhenItComesAgain) {
  auto third = NewDatabase(DbKind::kSqlite);
  auto fourth = NewDatabase(DbKind::kSqlite);
  site->AddJob(1003, "Slave 3", "03", false, *third, {"ITEMS"});
  site->AddJob(1004, "Slave 4", "04", false, *fourth, {"ITEMS"});
  auto masterJob = std::dynamic_pointer_cast<CJob>(site->engine().manager().FindJob(kMaster));
  auto slaveJob = std::dynamic_pointer_cast<CJob>(site->engine().manager().FindJob(kSlave));
  auto fourthJob = std::dynamic_pointer_cast<CJob>(site->engine().manager().FindJob(1004));
  for (auto* job : {masterJob.get(), slaveJob.get(), fourthJob.get()}) job->GetTableList()->Add("NOTES", 1, 2);
  AddRow(*slave, "items", 2, "from 02", Now());
  AddRow(*third, "items", 3, "from 03", Now());
  AddRow(*fourth, "items", 4, "from 04", Now());
  for (int id : {kSlave, 1003, 1004}) ASSERT_EQ(site->Send(id), 0);

  // The file of 03 lacks the NOTES the master selects.
  EXPECT_EQ(site->Receive(kMaster), 1);
  const Lines lines = site->LinesOf(kMaster);
  ASSERT_EQ(lines.size(), 3u);
  ExpectErrorLast(lines, "NOTES");
  EXPECT_NE(lines.back().parameter.find("kst03S.dat"), std::string::npos) << lines.back().parameter;
  EXPECT_EQ(Rows(*master).size(), 1u);
  EXPECT_EQ(site->Value(kMaster, "02"), "1");
  EXPECT_EQ(site->Value(kMaster, "03"), "");
  EXPECT_EQ(site->LocalFiles(kMaster), (Names{"kestrum.st", "kst04S.dat"}));  // 04: not imported, not deleted

  masterJob->GetTableList()->SetSelected(1, 0);
  ASSERT_EQ(site->Receive(kMaster), 0);
  EXPECT_EQ(site->Value(kMaster, "03"), "1");
  EXPECT_EQ(site->Value(kMaster, "04"), "1");
  EXPECT_EQ(Rows(*master).size(), 3u);
}

// A stop asked for while the export runs ends the send after the export,
// with no further line; the next send replaces the file it left.
TEST_F(InterchangeTest, AStopDuringTheExportEndsTheSendAndTheNextSendStartsAfresh) {
  auto job = std::dynamic_pointer_cast<CJob>(site->engine().manager().FindJob(kSlave));
  AddRow(*slave, "items", 1, "before the stop", Now());
  job->SetClock([&] {
    job->Stop();
    return site->clock().Tick();
  });
  EXPECT_EQ(site->Send(kSlave), 1);
  EXPECT_EQ(site->LinesOf(kSlave), (Lines{{kSlave, "Starting File Transport for job ", ""},
                                          {kSlave, "Started send for job ", "Slave"}}));
  EXPECT_EQ(site->LocalFiles(kSlave), (Names{"kestrum.st_", "kst02S.dat"}));
  EXPECT_EQ(site->MailboxFiles(), Names{});

  job->SetClock([&] { return site->clock().Tick(); });
  AddRow(*slave, "items", 2, "after the stop", Now());
  ASSERT_EQ(site->Send(kSlave), 0);
  ASSERT_EQ(site->Receive(kMaster), 0);
  EXPECT_EQ(Rows(*master), Rows(*slave));
  EXPECT_EQ(Rows(*master).size(), 2u);
}

TEST_F(InterchangeTest, AReceiveWithoutPartnerCabinetsFails) {
  EXPECT_EQ(site->Receive(kSlave), 1);
  ExpectErrorLast(site->LinesOf(kSlave), "No files from slaves on remote mailbox " + site->Mailbox());
}

// A cabinet written by another program (gcab) is applied; a damaged one
// fails the receive and stays in the mailbox.
TEST_F(InterchangeTest, CabinetsFromAnotherWriterAreAppliedAndDamagedOnesStay) {
  AddRow(*slave, "items", 1, "repacked", Now());
  ASSERT_EQ(site->Send(kSlave), 0);
  const std::string cabinet = site->Mailbox() + "/kst02S.02S";
  const std::string work = site->dir().File("repack");
  std::filesystem::create_directory(work);
  ASSERT_EQ(Shell("cd '" + work + "' && cabextract -q '" + cabinet + "' && rm '" + cabinet +
                  "' && gcab -c -z '" + cabinet + "' kst02S.dat"),
            0);
  ASSERT_EQ(site->Receive(kMaster), 0);
  EXPECT_EQ(Rows(*master), Rows(*slave));

  AddRow(*slave, "items", 2, "damaged on the way", Now());
  ASSERT_EQ(site->Send(kSlave), 0);
  std::string bytes = ReadFile(cabinet);
  bytes[bytes.size() - 10] ^= 0x55;
  WriteFile(cabinet, bytes);
  EXPECT_EQ(site->Receive(kMaster), 1);
  ExpectErrorLast(site->LinesOf(kMaster), "Error decompressing file ");
  EXPECT_EQ(ReadFile(cabinet), bytes);
  EXPECT_EQ(Rows(*master).size(), 1u);
}

// A partner's cabinet whose file is not a plain name is refused whole:
// nothing is written, and the cabinet stays in the mailbox.
TEST_F(InterchangeTest, ACabinetHoldingAPathIsRefusedAndNothingIsWritten) {
  const std::string work = site->dir().File("hostile");
  std::filesystem::create_directories(work + "/sub");
  WriteFile(work + "/sub/kst09S.dat", "not for the master");
  const std::string cabinet = site->Mailbox() + "/kst09S.09S";
  ASSERT_EQ(Shell("cd '" + work + "' && gcab -c -z '" + cabinet + "' sub/kst09S.dat"), 0);
  EXPECT_EQ(site->Receive(kMaster), 1);
  ExpectErrorLast(site->LinesOf(kMaster), "Error decompressing file ");
  EXPECT_EQ(site->MailboxFiles(), Names{"kst09S.09S"});
  for (const std::string& name : site->LocalFiles(kMaster)) EXPECT_EQ(name.find("sub"), std::string::npos) << name;
  EXPECT_FALSE(std::filesystem::exists(site->dir().File("sub")));
}

}  // namespace
}  // namespace kestrum
