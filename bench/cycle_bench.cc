// A cycle of 100,000 changed rows through the engine, as a user meets it:
// two jobs of one engine (a slave, database 02, and a master, database 01)
// exchanging through a mailbox directory; the slave's send and the master's
// receive of each change are timed from the send's start to the receive's
// end. The changes, in order on one pair of databases: insert 100k rows,
// update them all, delete half. Between two changes the master sends and
// the slave receives (not timed), as in a deployment, so that each change
// carries only itself. Each figure is the median of 3 runs, each on freshly
// made databases, beside the bare floor measured in the same run: the same
// change applied by one set statement from a staging table (INSERT ...
// SELECT, UPDATE ... FROM, DELETE ... USING or IN).
// Goals: on PostgreSQL every change within 5 times its floor and under
// 5 s; on SQLite every change under 1.5 s.
// Run by scripts/bench, which starts PostgreSQL (KESTRUM_TEST_PG_PORT) and
// sets KESTRUM_REGISTRY and KESTRUM_BENCH_WORK.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/engine_host.h"
#include "engine/actions/action_table.h"
#include "engine/job/job.h"
#include "engine/node/trigger_kind.h"
#include "engine/record/param_record_factory.h"
#include "engine/record/transport_params.h"
#include "platform/sqlite_tuning.h"
#include "platform/text_field.h"
#include "support/bare_odbc.h"
#include "support/bench_util.h"

namespace kestrum {
namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 3;
constexpr int kRunTimeoutMs = 60 * 60 * 1000;

// A database the bench sets up and measures the floor on.
class BenchDatabase {
 public:
  virtual ~BenchDatabase() = default;
  // Runs `sql`; throws naming it when it fails.
  virtual void Exec(const std::string& sql) = 0;
  // The first column of the first row of `sql`, as a number.
  virtual long Number(const std::string& sql) = 0;
};

class OdbcDatabase final : public BenchDatabase {
 public:
  explicit OdbcDatabase(const std::string& dsn) : db_(dsn) {}
  void Exec(const std::string& sql) override { db_.Exec(sql); }
  long Number(const std::string& sql) override {
    SQLHSTMT st = db_.Stmt(sql, false);
    SQLINTEGER n = 0;
    SQLLEN ind = 0;
    if (SQLFetch(st) == SQL_SUCCESS) SQLGetData(st, 1, SQL_C_SLONG, &n, sizeof n, &ind);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return n;
  }

 private:
  bench::BareOdbc db_;
};

class SqliteFile final : public BenchDatabase {
 public:
  explicit SqliteFile(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open " + path);
    sqlite3_busy_timeout(db_, 15000);
  }
  ~SqliteFile() override { sqlite3_close_v2(db_); }
  void Exec(const std::string& sql) override {
    char* e = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &e) != SQLITE_OK) {
      std::string why = e ? e : "?";
      sqlite3_free(e);
      throw std::runtime_error(sql + ": " + why);
    }
  }
  long Number(const std::string& sql) override {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    long n = sqlite3_step(st) == SQLITE_ROW ? static_cast<long>(sqlite3_column_int64(st, 0)) : 0;
    sqlite3_finalize(st);
    return n;
  }

 private:
  sqlite3* db_ = nullptr;
};

enum class Dialect { kPostgres, kSqlite };

// One back-end the cycle runs on.
struct BackEndRow {
  std::string name;
  int databaseType;
  Dialect dialect;
  const char* timeType;  // the type of the two date columns
  double goalSeconds;    // every change under this
  double goalRatio;      // and within this many times its floor (0: none)
  // Makes the empty database `tag` and answers the address a job names.
  std::function<std::string(const std::string& tag)> make;
  // Opens the database at `address` for the set-up and the floor.
  std::function<std::unique_ptr<BenchDatabase>(const std::string& address)> open;
};

std::string CreateTable(const BackEndRow& row, const std::string& name) {
  return "CREATE TABLE " + name + " (k INTEGER PRIMARY KEY, c1 VARCHAR(40), c2 VARCHAR(40), c3 INTEGER, " +
         "c4 NUMERIC(12,2), c5 " + row.timeType + ", c6 VARCHAR(100), c7 INTEGER, VOREPL_ID INTEGER, VOREPL_UPD " +
         row.timeType + ")";
}

// Fills `table` with kRows rows; `ids` gives them VOREPL_IDs of database 02.
std::string FillRows(const BackEndRow& row, const std::string& table, bool ids) {
  const std::string id = ids ? "i * 100 + 2" : "NULL";
  if (row.dialect == Dialect::kPostgres)
    return "INSERT INTO " + table +
           " SELECT i, 'name ' || i, 'city ' || (i % 997), i * 7, (i % 10000) + 0.25, "
           "TIMESTAMP '2023-12-31 23:59:59', repeat(chr(97 + i % 26), 60), 0, " + id +
           ", TIMESTAMP '2024-03-01 10:00:00' FROM generate_series(1, " + std::to_string(kRows) + ") AS g(i)";
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
         ") INSERT INTO " + table +
         " SELECT i, 'name ' || i, 'city ' || (i % 997), i * 7, (i % 10000) + 0.25, '2023-12-31 23:59:59', "
         "printf('%.60c', char(97 + i % 26)), 0, " + id + ", '2024-03-01 10:00:00' FROM n";
}

std::string UpdateRows(const std::string& table, const std::string& when) {
  return "UPDATE " + table + " SET c3 = c3 + 1, c1 = c1 || 'u', VOREPL_UPD = '" + when + "'";
}

std::string DeleteHalf(const std::string& table) { return "DELETE FROM " + table + " WHERE k % 2 = 0"; }

// The local time as the engine writes run dates.
std::string LocalNow(std::time_t* at = nullptr) {
  const std::time_t now = std::time(nullptr);
  if (at) *at = now;
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// The seconds of each change, in order: insert, update, delete.
constexpr int kChanges = 3;
const char* const kChangeNames[kChanges] = {"insert 100k", "update 100k", "delete 50k"};

struct RunFigures {
  double send[kChanges] = {};
  double receive[kChanges] = {};
  double floor[kChanges] = {};
};

template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  if (!FitsField(text, N)) throw std::runtime_error("\"" + text + "\" does not fit its field");
  CopyToField(field, N, text);
}

std::shared_ptr<CJob> MakeJob(const BackEndRow& row, int id, const std::string& databaseId,
                              const std::string& address, const std::string& dir, const std::string& mailbox,
                              bool master) {
  auto job = std::make_shared<CJob>();
  job->GetIdentity().SetId(id);
  job->GetIdentity().SetName((master ? "Master " : "Slave ") + std::to_string(id));
  CJobSettings& s = job->GetSettings();
  SetField(s.databaseId, databaseId);
  SetField(s.address, address);
  SetField(s.userName, row.databaseType == 1 ? "" : "postgres");
  SetField(s.localDir, dir);
  SetField(s.idIndexPath, dir + "/kestrum.st");
  s.master = master ? 1 : 0;
  s.databaseType = row.databaseType;
  job->CreateTableList();
  job->GetTableList()->Add("BENCH", 1, 2);
  for (const ActionType& t : ActionTypes()) {
    if (std::string(t.name) != "File Transport") continue;
    auto action = std::make_unique<CJobAction>(t.id, CreateParamRecord(t.configType));
    SetField(static_cast<CFileTransportParams*>(action->GetRecord())->remoteDirectory, mailbox);
    if (Status st = job->AddAction(std::move(action)); !st.ok()) throw std::runtime_error(st.message());
    return job;
  }
  throw std::runtime_error("no action kind File Transport");
}

void RunJob(EngineHost& host, int id, int kind) {
  Result<int> r = host.RunAndWait(id, kind, kRunTimeoutMs);
  if (!r.ok()) throw std::runtime_error("job " + std::to_string(id) + ": " + r.status().message());
  if (*r != 0)
    throw std::runtime_error("job " + std::to_string(id) + (kind == kTriggerSend ? " send" : " receive") +
                             " failed; see the activity log " + host.LogPath());
}

// The data sources of one run (`tag`; none when empty) and the server's
// administration: as few as a deployment holds, since the drivers read the
// whole odbc.ini again for each of their settings on every connect, and a
// file of every run's sources would add tens of milliseconds to each.
void WriteDataSources(const std::string& work, const std::string& tag) {
  std::string ini = bench::PostgresDataSource("cycle_pg_admin", "postgres");
  if (!tag.empty()) {
    for (const char* letter : {"a", "b", "f"}) {
      const std::string which = letter;
      ini += bench::SqliteDataSource("cycle_sqlite_" + which + tag, work + "/sqlite_" + which + tag + ".db");
      ini += bench::PostgresDataSource("cycle_pg_" + which + tag, "kestrum_cycle_" + which + tag);
    }
  }
  bench::WriteOdbcSetup(work, ini);
}

RunFigures RunOnce(const BackEndRow& row, int rowIndex, int run, const std::string& work) {
  const std::string tag = std::to_string(rowIndex) + "_" + std::to_string(run);
  WriteDataSources(work, tag);
  const std::string dir = work + "/run" + tag;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/mailbox");
  const std::string slaveAddress = row.make("a" + tag);
  const std::string masterAddress = row.make("b" + tag);
  const std::string floorAddress = row.make("f" + tag);
  {
    std::unique_ptr<BenchDatabase> a = row.open(slaveAddress), b = row.open(masterAddress);
    for (BenchDatabase* db : {a.get(), b.get()}) {
      db->Exec(CreateTable(row, "bench"));
      db->Exec("CREATE UNIQUE INDEX bench_id ON bench (VOREPL_ID)");
    }
    a->Exec(FillRows(row, "bench", false));
  }

  // Distinct job ids keep each run's counters and dates apart in the registry.
  const int slaveId = 1000 + rowIndex * 100 + run * 10;
  const int masterId = slaveId + 1;
  EngineHost host;
  if (Status st = host.SetLogFile(dir + "/activity.log"); !st.ok()) throw std::runtime_error(st.message());
  host.manager().AddJob(MakeJob(row, slaveId, "02", slaveAddress, dir + "/slave", dir + "/mailbox", false));
  host.manager().AddJob(MakeJob(row, masterId, "01", masterAddress, dir + "/master", dir + "/mailbox", true));
  for (const char* sub : {"/slave", "/master"}) std::filesystem::create_directories(dir + sub);
  host.Start();

  RunFigures figures;
  auto cycle = [&](int change) {
    figures.send[change] = bench::Seconds([&] { RunJob(host, slaveId, kTriggerSend); });
    figures.receive[change] = bench::Seconds([&] { RunJob(host, masterId, kTriggerReceive); });
  };
  auto answer = [&] {
    RunJob(host, masterId, kTriggerSend);
    RunJob(host, slaveId, kTriggerReceive);
  };

  // A receive that passed over its file (say, one it took for applied
  // before) would time nothing: each change must have reached the master.
  auto expectMaster = [&](const std::string& sql, long expected, const char* what) {
    const long found = row.open(masterAddress)->Number(sql);
    if (found != expected)
      throw std::runtime_error("after the " + std::string(what) + " the master holds " + std::to_string(found) +
                               " such rows; expected " + std::to_string(expected));
  };
  cycle(0);
  expectMaster("SELECT COUNT(*) FROM bench", kRows, "insert");
  answer();
  std::time_t updatedAt = 0;
  row.open(slaveAddress)->Exec(UpdateRows("bench", LocalNow(&updatedAt)));
  // The next send must start in a later second than the rows' new time, or
  // the send after it would take them along again.
  while (std::time(nullptr) <= updatedAt) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  cycle(1);
  expectMaster("SELECT COUNT(*) FROM bench WHERE c1 LIKE '%u'", kRows, "update");
  answer();
  row.open(slaveAddress)->Exec(DeleteHalf("bench"));
  cycle(2);

  const long left = row.open(masterAddress)->Number("SELECT COUNT(*) FROM bench");
  const long updated = row.open(masterAddress)->Number("SELECT COUNT(*) FROM bench WHERE c1 LIKE '%u'");
  if (left != kRows / 2 || updated != kRows / 2)
    throw std::runtime_error("the master holds " + std::to_string(left) + " rows, " + std::to_string(updated) +
                             " of them updated, after the cycles; expected " + std::to_string(kRows / 2));

  // The floor: each change by one set statement from a staging table.
  std::unique_ptr<BenchDatabase> f = row.open(floorAddress);
  f->Exec(CreateTable(row, "bench"));
  f->Exec("CREATE UNIQUE INDEX bench_id ON bench (VOREPL_ID)");
  f->Exec(CreateTable(row, "stage"));
  f->Exec(FillRows(row, "stage", true));
  f->Exec(CreateTable(row, "stage_upd"));
  f->Exec("INSERT INTO stage_upd SELECT * FROM stage");
  f->Exec(UpdateRows("stage_upd", LocalNow()));
  f->Exec("CREATE TABLE stage_del (id INTEGER)");
  f->Exec("INSERT INTO stage_del SELECT VOREPL_ID FROM stage WHERE k % 2 = 0");
  if (row.dialect == Dialect::kPostgres) f->Exec("ANALYZE");
  std::string sets;
  for (const char* c : {"k", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "VOREPL_UPD"})
    sets += std::string(sets.empty() ? "" : ", ") + c + " = s." + c;
  figures.floor[0] = bench::Seconds([&] { f->Exec("INSERT INTO bench SELECT * FROM stage"); });
  figures.floor[1] = bench::Seconds(
      [&] { f->Exec("UPDATE bench SET " + sets + " FROM stage_upd s WHERE bench.VOREPL_ID = s.VOREPL_ID"); });
  figures.floor[2] = bench::Seconds([&] {
    f->Exec(row.dialect == Dialect::kPostgres ? "DELETE FROM bench USING stage_del d WHERE bench.VOREPL_ID = d.id"
                                              : "DELETE FROM bench WHERE VOREPL_ID IN (SELECT id FROM stage_del)");
  });
  return figures;
}

void RunRow(const BackEndRow& row, int rowIndex, const std::string& work, int runCount) {
  std::vector<RunFigures> runs;
  for (int run = 0; run < runCount; ++run) runs.push_back(RunOnce(row, rowIndex, run, work));
  for (int c = 0; c < kChanges; ++c) {
    std::vector<double> total, send, receive, floor;
    for (const RunFigures& r : runs) {
      total.push_back(r.send[c] + r.receive[c]);
      send.push_back(r.send[c]);
      receive.push_back(r.receive[c]);
      floor.push_back(r.floor[c]);
    }
    const double t = bench::Median(total), fl = bench::Median(floor);
    const bool above = t > row.goalSeconds || (row.goalRatio > 0 && t > fl * row.goalRatio);
    std::printf("%-20s %-12s %8.2f s   send %7.2f s   receive %7.2f s   floor %6.2f s   ratio %6.1f%s\n",
                row.name.c_str(), kChangeNames[c], t, bench::Median(send), bench::Median(receive), fl, t / fl,
                above ? "   ABOVE GOAL" : "");
    std::fflush(stdout);
  }
}

int Main() {
  const std::string work = bench::MakeWorkDir("cycle-bench");
  WriteDataSources(work, "");

  auto openOdbc = [](const std::string& dsn) -> std::unique_ptr<BenchDatabase> {
    return std::make_unique<OdbcDatabase>(dsn);
  };
  std::vector<BackEndRow> rows;
  rows.push_back({"SQLite (ODBC)", 0, Dialect::kSqlite, "TIMESTAMP", 1.5, 0,
                  [work](const std::string& tag) {
                    std::filesystem::remove(work + "/sqlite_" + tag + ".db");
                    return "cycle_sqlite_" + tag;
                  },
                  openOdbc});
  rows.push_back({"type 1 (file)", 1, Dialect::kSqlite, "DATETIME", 1.5, 0,
                  [work](const std::string& tag) {
                    const std::string path = work + "/dao_" + tag + ".db";
                    std::filesystem::remove(path);
                    return path;
                  },
                  [](const std::string& path) -> std::unique_ptr<BenchDatabase> {
                    return std::make_unique<SqliteFile>(path);
                  }});
  if (bench::HavePostgres()) {
    rows.push_back({"PostgreSQL (ODBC)", 0, Dialect::kPostgres, "TIMESTAMP", 5.0, 5.0,
                    [](const std::string& tag) {
                      OdbcDatabase admin("cycle_pg_admin");
                      admin.Exec("DROP DATABASE IF EXISTS kestrum_cycle_" + tag + " WITH (FORCE)");
                      admin.Exec("CREATE DATABASE kestrum_cycle_" + tag);
                      return "cycle_pg_" + tag;
                    },
                    openOdbc});
    // Type 2 reaches the same server through libpq, named by an
    // initialization string; the set-up and the floor go through ODBC.
    const std::string port = std::getenv("KESTRUM_TEST_PG_PORT");
    rows.push_back({"PostgreSQL (type 2)", 2, Dialect::kPostgres, "TIMESTAMP", 5.0, 5.0,
                    [port](const std::string& tag) {
                      OdbcDatabase admin("cycle_pg_admin");
                      admin.Exec("DROP DATABASE IF EXISTS kestrum_cycle_" + tag + " WITH (FORCE)");
                      admin.Exec("CREATE DATABASE kestrum_cycle_" + tag);
                      return "Provider=PostgreSQL;Data Source=127.0.0.1;Port=" + port +
                             ";Initial Catalog=kestrum_cycle_" + tag + ";User ID=postgres";
                    },
                    [openOdbc](const std::string& address) {
                      const std::string marker = "Initial Catalog=kestrum_cycle_";
                      const size_t at = address.find(marker);
                      if (at == std::string::npos) return openOdbc(address);
                      const size_t end = address.find(';', at);
                      return openOdbc("cycle_pg_" + address.substr(at + marker.size(), end - at - marker.size()));
                    }});
  } else {
    std::printf("PostgreSQL: KESTRUM_TEST_PG_PORT is not set (scripts/bench starts a server); skipped\n");
  }
  // KESTRUM_CYCLE_RUNS=1 takes one run instead of the median of three, for
  // a profile.
  const char* runsText = std::getenv("KESTRUM_CYCLE_RUNS");
  const int runCount = runsText && std::atoi(runsText) >= 1 && std::atoi(runsText) <= kRuns ? std::atoi(runsText) : kRuns;
  // KESTRUM_CYCLE_ROWS="SQLite (ODBC)" runs only the rows named (comma-separated).
  const char* onlyRows = std::getenv("KESTRUM_CYCLE_ROWS");
  std::string only;
  if (onlyRows && *onlyRows) only.append(",").append(onlyRows).append(",");

  std::printf("a cycle of %d changed rows of a 10-column table (primary key, unique VOREPL_ID), slave send to "
              "master receive through the engine; medians of %d runs on fresh databases\n",
              kRows, runCount);
  try {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!only.empty() && only.find("," + rows[i].name + ",") == std::string::npos) continue;
      RunRow(rows[i], static_cast<int>(i), work, runCount);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  if (bench::HavePostgres()) {
    OdbcDatabase admin("cycle_pg_admin");
    for (size_t r = 0; r < rows.size(); ++r)
      for (int run = 0; run < kRuns; ++run)
        for (const char* which : {"a", "b", "f"})
          admin.Exec("DROP DATABASE IF EXISTS kestrum_cycle_" + std::string(which) + std::to_string(r) + "_" +
                     std::to_string(run) + " WITH (FORCE)");
  }
  std::filesystem::remove_all(work);
  return 0;
}

}  // namespace
}  // namespace kestrum

int main() {
  kestrum::TuneSqliteForThisProcess();  // as the programs do
  return kestrum::Main();
}
