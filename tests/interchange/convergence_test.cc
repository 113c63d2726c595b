// A master on PostgreSQL and two slaves (SQLite, PostgreSQL) through one
// mailbox: random inserts, updates and deletes on every database, cycles of
// sends and receives with some files delivered late or twice, and at the
// end every database holds the same rows. Every receive is first run in a
// process killed at one of its step boundaries, in turn.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interchange/replication_site.h"
#include "platform/crash_point.h"
#include "support/services.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::AddRow;
using test::CreateReplicatedTable;
using test::DbKind;
using test::DbRow;
using test::ReplicationSite;
using test::Rows;
using test::TestDatabase;

constexpr int kCycles = 6;
constexpr int kQuietCycles = 2;
const char* const kTables[] = {"items", "notes"};

struct Node {
  int jobId;
  std::string databaseId;
  std::unique_ptr<TestDatabase> db;
};

// How a slave's exchange goes in one cycle.
enum class Delivery {
  kOnTime,
  // The master's cabinet reaches the slave only at the start of the next
  // cycle.
  kLateReceive,
  // The slave's cabinet reaches the master only in the next cycle (the
  // slave sends nothing new meanwhile), and the master's cabinet reaches the
  // slave at the start of the next cycle.
  kLateSend,
};

class ConvergenceTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    std::string port;
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port);
    const DbKind kinds[] = {DbKind::kPostgres, DbKind::kSqlite, DbKind::kPostgres};
    for (int i = 0; i < 3; ++i) {
      std::string why;
      Node node{1001 + i, "0" + std::to_string(i + 1), TestDatabase::Create(kinds[i], &why)};
      ASSERT_TRUE(node.db) << why;
      for (const char* table : kTables) CreateReplicatedTable(*node.db, table);
      nodes.push_back(std::move(node));
    }
    site = std::make_unique<ReplicationSite>();
    for (size_t i = 0; i < nodes.size(); ++i) {
      site->AddJob(nodes[i].jobId, "Node " + nodes[i].databaseId, nodes[i].databaseId, i == 0, *nodes[i].db,
                   {"ITEMS", "NOTES"});
    }
    held = site->dir().File("held");
    std::filesystem::create_directory(held);
  }
  void TearDown() override { site.reset(); }

  // Random changes on one database: inserts, and updates and deletes of
  // rows that have ids, preferring rows that came from elsewhere. No row
  // that another database changed in this cycle is touched.
  void Change(Node& node, std::mt19937& rng, std::set<std::string>& touched) {
    for (const char* table : kTables) {
      const int inserts = static_cast<int>(rng() % 3);
      for (int i = 0; i < inserts; ++i) {
        const int k = nextKey++;
        AddRow(*node.db, table, k, "new " + std::to_string(k) + " on " + node.databaseId,
               site->clock().TickText());
      }
      std::vector<std::string> foreign, own;
      for (const DbRow& row : node.db->Query(std::string("SELECT VOREPL_ID FROM ") + table +
                                             " WHERE VOREPL_ID IS NOT NULL AND VOREPL_ID <> 0")) {
        const std::string id = *row[0];
        if (touched.count(std::string(table) + id) != 0) continue;
        (id.size() >= 2 && id.substr(id.size() - 2) == node.databaseId ? own : foreign).push_back(id);
      }
      std::shuffle(foreign.begin(), foreign.end(), rng);
      std::shuffle(own.begin(), own.end(), rng);
      std::vector<std::string> candidates = foreign;
      candidates.insert(candidates.end(), own.begin(), own.end());
      const size_t updates = rng() % 3, deletes = rng() % 2;
      for (size_t i = 0; i < candidates.size() && i < updates + deletes; ++i) {
        const std::string& id = candidates[i];
        touched.insert(std::string(table) + id);
        if (i < updates) {
          node.db->Execute(std::string("UPDATE ") + table + " SET name = 'changed on " + node.databaseId +
                           " at " + std::to_string(site->clock().Peek()) + "', VOREPL_UPD = '" +
                           site->clock().TickText() + "' WHERE VOREPL_ID = " + id);
        } else {
          node.db->Execute(std::string("DELETE FROM ") + table + " WHERE VOREPL_ID = " + id);
        }
      }
    }
  }

  // A receive of job `id` that succeeds. Before it, the receive runs in a
  // process killed at the next crash point of the list (the list starts
  // over once every point was hit): the receive run again must complete
  // what the killed one began.
  void Receive(int id) {
    const std::vector<std::string>& points = test::ReceiveCrashPoints();
    const int status = site->ReceiveKilledAt(id, points[nextPoint % points.size()]);
    // 0: the receive ended before the point (a file applied before, say).
    ASSERT_TRUE(status == kCrashExitStatus || status == 0) << "the killed receive ended with " << status;
    if (status == kCrashExitStatus) ++nextPoint;
    ASSERT_EQ(site->Receive(id), 0);
  }

  std::string Cabinet(const Node& node) const { return "kst" + node.databaseId + "S." + node.databaseId + "S"; }

  std::vector<Node> nodes;  // the master first
  std::unique_ptr<ReplicationSite> site;
  std::string held;
  int nextKey = 1;
  size_t nextPoint = 0;  // kills so far
};

TEST_P(ConvergenceTest, EveryDatabaseEndsWithTheSameRows) {
  const unsigned seed = GetParam();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (run again with KESTRUM_SEED=" + std::to_string(seed) + ")");
  std::mt19937 rng(seed);
  Node& master = nodes[0];
  std::map<int, Delivery> last;  // by slave job id: how the previous cycle went
  for (int cycle = 0; cycle < kCycles + kQuietCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    const bool quiet = cycle >= kCycles;
    // What the previous cycle left undelivered arrives first.
    for (size_t i = 1; i < nodes.size(); ++i) {
      const Node& slave = nodes[i];
      if (last[slave.jobId] == Delivery::kLateSend) {
        std::filesystem::rename(held + "/" + Cabinet(slave), site->Mailbox() + "/" + Cabinet(slave));
      }
      if (last[slave.jobId] != Delivery::kOnTime) {
        ASSERT_NO_FATAL_FAILURE(Receive(slave.jobId));
      }
    }
    if (!quiet) {
      std::set<std::string> touched;
      for (Node& node : nodes) Change(node, rng, touched);
    }
    // At most one slave is late per cycle, so the master always finds a
    // cabinet; a slave that is late already sends nothing new.
    std::map<int, Delivery> now;
    const size_t late = quiet ? 0 : 1 + rng() % (nodes.size() - 1 + 2);
    for (size_t i = 1; i < nodes.size(); ++i) {
      const bool sending = last[nodes[i].jobId] != Delivery::kLateSend;
      now[nodes[i].jobId] = Delivery::kOnTime;
      if (i == late) now[nodes[i].jobId] = rng() % 2 == 0 && sending ? Delivery::kLateSend : Delivery::kLateReceive;
      if (sending) {
        ASSERT_EQ(site->Send(nodes[i].jobId), 0);
      }
    }
    for (size_t i = 1; i < nodes.size(); ++i) {
      if (now[nodes[i].jobId] == Delivery::kLateSend) {
        std::filesystem::rename(site->Mailbox() + "/" + Cabinet(nodes[i]), held + "/" + Cabinet(nodes[i]));
      }
    }
    ASSERT_NO_FATAL_FAILURE(Receive(master.jobId));
    if (rng() % 4 == 0) {
      ASSERT_NO_FATAL_FAILURE(Receive(master.jobId));  // the same cabinets twice
    }
    ASSERT_EQ(site->Send(master.jobId), 0);
    for (size_t i = 1; i < nodes.size(); ++i) {
      if (now[nodes[i].jobId] != Delivery::kOnTime) continue;
      ASSERT_NO_FATAL_FAILURE(Receive(nodes[i].jobId));
      if (rng() % 4 == 0) {
        ASSERT_NO_FATAL_FAILURE(Receive(nodes[i].jobId));
      }
    }
    last = now;
  }
  EXPECT_GE(nextPoint, test::ReceiveCrashPoints().size()) << "every step boundary of a receive was killed";
  for (const char* table : kTables) {
    SCOPED_TRACE(table);
    const std::vector<DbRow> expected = Rows(*master.db, table);
    EXPECT_FALSE(expected.empty());
    for (const DbRow& row : expected) EXPECT_TRUE(row[0].has_value());
    for (size_t i = 1; i < nodes.size(); ++i) EXPECT_EQ(Rows(*nodes[i].db, table), expected) << nodes[i].databaseId;
  }
}

std::vector<unsigned> Seeds() {
  std::vector<unsigned> seeds = {1, 20240611, 977};
  if (const char* env = std::getenv("KESTRUM_SEED"); env != nullptr && *env != '\0') {
    const auto seed = static_cast<unsigned>(std::strtoul(env, nullptr, 10));
    if (std::find(seeds.begin(), seeds.end(), seed) == seeds.end()) seeds.push_back(seed);
  }
  return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seed, ConvergenceTest, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<unsigned>& seed) { return std::to_string(seed.param); });

}  // namespace
}  // namespace kestrum
