// A receive whose process is killed between any two of its steps, and the
// receive run again: nothing of the file is lost. The master's receive is
// run by the test driver, which ends at the crash point as if killed.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interchange/replication_site.h"
#include "platform/crash_point.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::AddRow;
using test::CreateReplicatedTable;
using test::DbKind;
using test::ReplicationSite;
using test::Rows;
using test::TestDatabase;

constexpr int kMaster = 1001;
constexpr int kSlave = 1002;
constexpr int kOther = 1003;

std::unique_ptr<TestDatabase> NewDatabase() {
  std::string why;
  std::unique_ptr<TestDatabase> db = TestDatabase::Create(DbKind::kSqlite, &why);
  if (!db) throw std::runtime_error(why);
  CreateReplicatedTable(*db, "items");
  return db;
}

// Slave 02 sends a row stamped before the master's last send; the
// master's receive is killed and run again. The row must reach slave 03
// (the master's since-time comes down to the file's), and the master's
// later deletion of it must reach both slaves (its id is in the master's
// id index, though the receive run again inserted nothing).
TEST(ReceiveCrash, AReceiveKilledAtAnyStepCompletesWhenRunAgain) {
  for (const std::string& point : test::ReceiveCrashPoints()) {
    SCOPED_TRACE(point);
    auto master = NewDatabase(), slave = NewDatabase(), other = NewDatabase();
    auto site = std::make_unique<ReplicationSite>();
    site->AddJob(kMaster, "Master", "01", true, *master, {"ITEMS"});
    site->AddJob(kSlave, "Slave", "02", false, *slave, {"ITEMS"});
    site->AddJob(kOther, "Other", "03", false, *other, {"ITEMS"});
    AddRow(*master, "items", 1, "from the start", site->clock().TickText());
    for (int id : {kSlave, kOther}) ASSERT_EQ(site->Send(id), 0);
    const std::string early = site->clock().TickText();
    ASSERT_EQ(site->Receive(kMaster), 0);
    ASSERT_EQ(site->Send(kMaster), 0);
    for (int id : {kSlave, kOther}) ASSERT_EQ(site->Receive(id), 0);

    // Made on the slave after its send, before the master's: not sent until now.
    AddRow(*slave, "items", 2, "late from the slave", early);
    ASSERT_EQ(site->Send(kSlave), 0);
    ASSERT_EQ(site->ReceiveKilledAt(kMaster, point), kCrashExitStatus);
    ASSERT_EQ(site->Receive(kMaster), 0);
    ASSERT_EQ(Rows(*master).size(), 2u);

    ASSERT_EQ(site->Send(kMaster), 0);
    ASSERT_EQ(site->Receive(kOther), 0);
    EXPECT_EQ(Rows(*other), Rows(*master)) << "the slave's late row reaches the other slave";

    master->Execute("DELETE FROM items WHERE k = 2");
    ASSERT_EQ(site->Send(kMaster), 0);
    for (int id : {kSlave, kOther}) ASSERT_EQ(site->Receive(id), 0);
    EXPECT_EQ(Rows(*slave), Rows(*master)) << "the master's deletion reaches the row's sender";
    EXPECT_EQ(Rows(*other), Rows(*master));
    EXPECT_EQ(Rows(*master).size(), 1u);
    site.reset();
  }
}

}  // namespace
}  // namespace kestrum
