// A SQLite slave and a PostgreSQL master that meet in a mailbox on a real
// FTP server: jobs run by the job manager, each with one "FTP Transport"
// action, whose client is VoSock created by class identifier.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/running_engine.h"
#include "engine/record/transport_params.h"
#include "interchange/replication_site.h"
#include "platform/text_field.h"
#include "support/component_registration.h"
#include "support/own_vsftpd.h"
#include "support/services.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::AddRow;
using test::CreateReplicatedTable;
using test::DbKind;
using test::DbRow;
using test::LogLine;
using test::ReplicationSite;
using test::Rows;
using test::TestDatabase;

using Names = std::vector<std::string>;
using Lines = std::vector<LogLine>;

constexpr int kMaster = 1001;
constexpr int kSlave = 1002;
// Goes into both jobs' transport records in SetUp, and the last loop of the test searches the log
// for this same text.
constexpr char kPassword[] = "round-trip-s3cret@example.net";

// Answers null, with the reason in `why`, when the database cannot be created, so callers check
// the pointer before they use it. The table is added only to a database that exists.
std::unique_ptr<TestDatabase> NewDatabase(DbKind kind, std::string* why) {
  std::unique_ptr<TestDatabase> db = TestDatabase::Create(kind, why);
  if (db) {
    CreateReplicatedTable(*db, "items");
  }
  return db;
}

// One directory serves as the mailbox under two names: `mailbox_` is its local path, which the
// test lists and removes, and the jobs get the path the FTP server knows it by. Both end in the
// same last component and must stay in step.
class FtpRoundTripTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves SetUp at once; googletest then skips the test body but still runs
  // TearDown, which therefore has to cope with members that were never set.
  void SetUp() override {
    std::string pgPort, config, user, remoteRoot;
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", pgPort);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_CONFIG", config);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_USER", user);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_REMOTE_DIR", remoteRoot);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_ROOT", serverRoot_);
    // A server of the test's own, which logs every command it is given.
    ASSERT_EQ(server_.Start(config, "log_ftp_protocol=YES\n"), "");
    // The process id keeps test processes that run at the same time out of each other's mailbox:
    // process 4321 uses "round-trip-4321".
    const std::string box = "round-trip-" + std::to_string(getpid());
    mailbox_ = serverRoot_ + "/" + box;
    ASSERT_EQ(mkdir(mailbox_.c_str(), 0777), 0) << mailbox_;
    // The umask cuts the mode given to mkdir, so that 022 would leave 0755; chmod sets the full
    // 0777.
    ASSERT_EQ(chmod(mailbox_.c_str(), 0777), 0) << "the server's user writes here";

    std::string why;
    master_ = NewDatabase(DbKind::kPostgres, &why);
    ASSERT_TRUE(master_) << why;
    slave_ = NewDatabase(DbKind::kSqlite, &why);
    ASSERT_TRUE(slave_) << why;
    site_ = std::make_unique<ReplicationSite>();
    // The engine's registry store is new: VoSock is installed into it.
    ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VOSOCK_PATH), "");
    const std::string address = "127.0.0.1:" + std::to_string(server_.port());
    // All entries must have the same tuple type for the list to be deduced, hence plain pointers
    // to the databases.
    for (auto [id, name, databaseId, master, db] :
         {std::tuple{kMaster, "Master", "01", true, master_.get()},
          std::tuple{kSlave, "Slave", "02", false, slave_.get()}}) {
      auto job = site_->AddJob(id, name, databaseId, master, *db, {"ITEMS"});
      ASSERT_TRUE(job->RemoveActionAt(0).ok()) << "the site's File Transport makes way";
      auto action = test::NewAction("FTP Transport");
      // The cast is unchecked and holds only because the action was created as "FTP Transport"
      // just above.
      auto* params = static_cast<CFTPTransportParams*>(action->GetRecord());
      CopyToField(params->address, sizeof params->address, address);
      CopyToField(params->userName, sizeof params->userName, user);
      CopyToField(params->password, sizeof params->password, kPassword);
      CopyToField(params->remoteDirectory, sizeof params->remoteDirectory, remoteRoot + "/" + box);
      ASSERT_TRUE(job->AddAction(std::move(action)).ok());
    }
  }

  // The site goes first, while the mailbox and databases its jobs use still exist. `mailbox_` is
  // empty when SetUp ended before naming it, and the error_code overload keeps a failed removal
  // from throwing.
  void TearDown() override {
    site_.reset();
    if (!mailbox_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(mailbox_, ec);
    }
  }

  // Slave send, master receive and send, slave receive; each must succeed.
  void Cycle() {
    // The slave starts so that the master finds a cabinet to receive, and the master's own send
    // then follows its import. A failed ASSERT leaves only this method, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(site_->Send(kSlave), 0) << Log(kSlave);
    ASSERT_EQ(site_->Receive(kMaster), 0) << Log(kMaster);
    ASSERT_EQ(site_->Send(kMaster), 0) << Log(kMaster);
    ASSERT_EQ(site_->Receive(kSlave), 0) << Log(kSlave);
  }

  std::string Log(int id) {
    std::ostringstream out;
    for (const LogLine& line : site_->LinesOf(id)) out << line << "\n";
    return out.str();
  }

  // The commands that changed the mailbox or read a cabinet, in order.
  Names FileCommands() const {
    Names commands;
    for (const std::string& command : server_.Commands()) {
      // rfind with position 0 matches only at the start of the command. No verb here is a prefix
      // of another, so a command is added at most once.
      for (const char* verb : {"DELE ", "STOR ", "RNFR ", "RNTO ", "RETR "})
        if (command.rfind(verb, 0) == 0) commands.push_back(command);
    }
    return commands;
  }

  // Members are destroyed in reverse order: the site before the databases its jobs refer to, and
  // the server after both.
  std::string serverRoot_, mailbox_;
  test::OwnVsftpd server_;
  std::unique_ptr<TestDatabase> master_, slave_;
  std::unique_ptr<ReplicationSite> site_;
};

TEST_F(FtpRoundTripTest, BothDatabasesComeInStepThroughTheFtpMailbox) {
  AddRow(*master_, "items", 1, "made on the master", site_->clock().TickText());
  AddRow(*slave_, "items", 2, "made on the slave", site_->clock().TickText());
  ASSERT_NO_FATAL_FAILURE(Cycle());
  EXPECT_EQ(test::ListDir(mailbox_), (Names{"kst01M.01M", "kst02S.02S"}));
  EXPECT_EQ(test::Shell("cabextract -q -t '" + mailbox_ + "/kst01M.01M' >/dev/null"), 0);
  EXPECT_EQ(test::Shell("cabextract -l '" + mailbox_ + "/kst02S.02S' | grep -q ' kst02S.dat$'"), 0);
  // The count matters because the comparison below would also hold for two empty tables.
  EXPECT_EQ(Rows(*slave_).size(), 2u);
  EXPECT_EQ(Rows(*slave_), Rows(*master_));
  EXPECT_EQ(site_->LinesOf(kSlave), (Lines{{kSlave, "Starting FTP Transport for job ", ""},
                                           {kSlave, "Started send for job ", "Slave"},
                                           {kSlave, "Interchange succeeded for job ", "Slave"},
                                           {kSlave, "Starting FTP Transport for job ", ""},
                                           {kSlave, "Started receive for job ", "Slave"},
                                           {kSlave, "Interchange succeeded for job ", "Slave"}}));
  EXPECT_EQ(site_->LocalFiles(kSlave), Names{"kestrum.st"}) << "no cabinet or exchange file is left";

  // A change on each side; the second sends replace the first cabinets.
  slave_->Execute("UPDATE items SET name = 'changed on the slave', VOREPL_UPD = '" + site_->clock().TickText() +
                  "' WHERE k = 1");
  // Row 2 was made on the slave and row 1, updated above, on the master, so each side now changes
  // a row it received from the other.
  master_->Execute("DELETE FROM items WHERE k = 2");
  // Both cabinets of the first cycle are still in the mailbox, so each send now begins with a
  // DELE. The list below thus has four commands per cabinet for the first cycle and five for the
  // second.
  ASSERT_NO_FATAL_FAILURE(Cycle());
  EXPECT_EQ(Rows(*master_).size(), 1u);
  EXPECT_EQ(Rows(*master_)[0][2], "changed on the slave");
  EXPECT_EQ(Rows(*slave_), Rows(*master_));

  // Each cabinet was written under its "_" name and renamed only once whole.
  EXPECT_EQ(FileCommands(),
            (Names{"STOR kst02S.02S_", "RNFR kst02S.02S_", "RNTO kst02S.02S", "RETR kst02S.02S",
                   "STOR kst01M.01M_", "RNFR kst01M.01M_", "RNTO kst01M.01M", "RETR kst01M.01M",
                   "DELE kst02S.02S", "STOR kst02S.02S_", "RNFR kst02S.02S_", "RNTO kst02S.02S", "RETR kst02S.02S",
                   "DELE kst01M.01M", "STOR kst01M.01M_", "RNFR kst01M.01M_", "RNTO kst01M.01M",
                   "RETR kst01M.01M"}));
  for (const LogLine& line : site_->engine().Lines())
    EXPECT_EQ(line.parameter.find(kPassword), std::string::npos) << line;
}

}  // namespace
}  // namespace kestrum
