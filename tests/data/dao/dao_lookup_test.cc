// How database type 1 finds the stored rows of an import: dense runs of
// ids read as one range of an index led by the id, other ids by lists. An
// import decides insert, update or pass over alike, whichever way a row was
// found, and a range never takes a row of another id for one of its own.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/db_link_info.h"
#include "data/exchange_file_writer.h"
#include "data/replication/repl_node.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

constexpr char kOlderTime[] = "2024-03-01 09:00:00";  // stored, before the file's rows
constexpr char kNewerTime[] = "2024-03-01 12:00:00";  // stored, after the file's rows
constexpr char kFileTime[] = "03/01/2024 10:00:00";

const std::vector<ExchangeColumn> kColumns = {{"K", 4}, {"NAME", 10}, {"VOREPL_ID", 4}, {"VOREPL_UPD", 8}};

class DaoLookupTest : public ::testing::Test {
 protected:
  void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
  }
  // name by key, of every row.
  std::map<std::string, std::string> Names(sqlite3* db) {
    std::map<std::string, std::string> names;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT k, name FROM items", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
      names[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
          reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    return names;
  }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
};

// The stored side of one id of the file: none, older, or newer.
enum class Stored { kNone, kEarlier, kLater };

TEST_F(DaoLookupTest, DenseAndSparseIdsDecideAsEachRowWouldAlone) {
  // The file's ids, all of database 02 (counter n: id n02), and what the
  // table holds under each.
  std::vector<std::pair<int, Stored>> file;
  // A dense run: every third new, every third older, every third newer.
  for (int n = 1; n <= 300; ++n) file.push_back({n, static_cast<Stored>(n % 3)});
  // A run the rows of three other databases crowd: read by lists.
  for (int n = 1001; n <= 1100; ++n) file.push_back({n, static_cast<Stored>(n % 3)});
  // Far apart, and a run too short for a range.
  for (int n : {5000, 9000, 20000, 40000, 80000}) file.push_back({n, static_cast<Stored>(n % 3)});
  for (int n = 30001; n <= 30020; ++n) file.push_back({n, static_cast<Stored>(n % 3)});

  struct Layout {
    const char* what;
    const char* idType;
    const char* index;
  };
  const Layout layouts[] = {
      {"unique index", "INTEGER", "CREATE UNIQUE INDEX items_id ON items (VOREPL_ID)"},
      {"index of two columns", "INTEGER", "CREATE INDEX items_id ON items (VOREPL_ID, name)"},
      {"no index", "INTEGER", ""},
      {"partial index", "INTEGER", "CREATE INDEX items_id ON items (VOREPL_ID) WHERE VOREPL_ID > 0"},
      {"id stored as text", "TEXT", "CREATE UNIQUE INDEX items_id ON items (VOREPL_ID)"},
  };
  int layoutNumber = 0;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    const std::string path = dir_.File("node" + std::to_string(++layoutNumber) + ".db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    Exec(db, std::string("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(40), VOREPL_ID ") + layout.idType +
                 ", VOREPL_UPD DATETIME)");
    if (*layout.index) Exec(db, layout.index);
    std::map<std::string, std::string> expected;
    int inserts = 0, updates = 0;
    std::string values;
    auto store = [&](int key, const std::string& name, const std::string& id, const char* when) {
      values += (values.empty() ? "(" : ", (") + std::to_string(key) + ", '" + name + "', " + id + ", '" + when + "')";
      expected[std::to_string(key)] = name;
    };
    for (const auto& [n, stored] : file) {
      if (stored == Stored::kNone) {
        ++inserts;
      } else {
        store(n, "stored " + std::to_string(n), std::to_string(n * 100 + 2),
              stored == Stored::kEarlier ? kOlderTime : kNewerTime);
        if (stored == Stored::kEarlier) ++updates;
      }
      if (n > 1000 && n <= 1100)
        for (int other : {3, 4, 5}) store(n * 10 + other + 100000, "other", std::to_string(n * 100 + other), kOlderTime);
    }
    // Inside the dense run, ids no list would match: a fraction beside a new
    // id, a text, and a row of another database.
    store(900001, "fraction", "1502.5", kOlderTime);
    store(900002, "text", "'17x02'", kOlderTime);
    store(900003, "another database", "2903", kOlderTime);
    Exec(db, "INSERT INTO items VALUES " + values);
    sqlite3_close(db);

    const std::string dat = dir_.File("f" + std::to_string(layoutNumber) + ".dat");
    {
      auto writer = ExchangeFileWriter::Create(dat);
      ASSERT_TRUE(writer.ok());
      ASSERT_TRUE((*writer)->WriteHeader("02", 1).ok());
      ASSERT_TRUE((*writer)->BeginSection("ITEMS", kColumns, "2024-03-01 10:00:00").ok());
      CIdSet none;
      ASSERT_TRUE((*writer)->WriteDeletedIds(none).ok());
      for (const auto& [n, stored] : file) {
        const std::string name = "file " + std::to_string(n);
        for (const std::string& v : {std::to_string(n), name, std::to_string(n * 100 + 2), std::string(kFileTime)})
          ASSERT_TRUE((*writer)->WriteValue(v).ok());
        if (stored != Stored::kLater) expected[std::to_string(n)] = name;
      }
      ASSERT_TRUE((*writer)->EndSection().ok());
      ASSERT_TRUE((*writer)->Close().ok());
    }
    const std::string nodeDir = dir_.path() + "/" + std::to_string(layoutNumber);
    std::filesystem::create_directories(nodeDir);
    test::ReplNode node(1, CDBLinkInfo(path, "", ""), "07", nodeDir);
    node.Select("ITEMS");
    ASSERT_EQ(node.Import(dat), 0) << node.LastError();
    EXPECT_EQ(node.inserted, inserts);
    EXPECT_EQ(node.updated, updates);
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::map<std::string, std::string> names = Names(db);
    sqlite3_close(db);
    EXPECT_EQ(names.size(), expected.size());
    int wrong = 0;
    for (const auto& [key, name] : expected) {
      auto found = names.find(key);
      const std::string got = found == names.end() ? "no row" : found->second;
      if (got != name && ++wrong <= 5) ADD_FAILURE() << "key " << key << ": " << got << ", expected " << name;
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace kestrum
