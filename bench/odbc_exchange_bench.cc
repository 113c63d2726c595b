// Export and import of 100,000 changed rows of a 10-column table on SQLite
// and PostgreSQL. Each figure is the best of a few runs, taken in turns with
// those of a bare-driver baseline that runs the same statements, prepared,
// in one transaction, on a fresh connection as the data layer does. Run by
// scripts/bench, which starts PostgreSQL and sets KESTRUM_TEST_PG_PORT and
// KESTRUM_REGISTRY.
// Goals: export and imports within 1.5 times their baseline; the first
// export, which gives every row its id, within 2 times a bare update-by-key
// loop plus the export's statements.
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sqlite_tuning.h"
#include "support/bare_odbc.h"
#include "support/bench_util.h"
#include "support/exchange_rounds.h"

namespace kestrum {
namespace {

using bench::BareOdbc;
using bench::ExchangeNode;
using bench::Seconds;

constexpr int kRounds = 3;

constexpr int kRows = 100000;
constexpr char kSince[] = "1990-01-01 01:01:01";

const char* kColumns[] = {"k", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "VOREPL_ID", "VOREPL_UPD"};

std::string CreateTable(const std::string& name) {
  return "CREATE TABLE " + name +
         " (k INTEGER PRIMARY KEY, c1 VARCHAR(40), c2 VARCHAR(40), c3 INTEGER, c4 NUMERIC(12,2), c5 TIMESTAMP, "
         "c6 VARCHAR(100), c7 INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)";
}

// Row r's ten values as text; `version` changes what an update sends.
std::vector<std::string> RowValues(int r, int version) {
  char upd[32];
  std::snprintf(upd, sizeof upd, "2024-0%d-01 10:%02d:%02d", 3 + version, (r / 60) % 60, r % 60);
  return {std::to_string(r + 1), "name " + std::to_string(r), "city " + std::to_string(r % 997),
          std::to_string(r * 7 + version), std::to_string(r % 10000) + ".25", "2023-12-31 23:59:59",
          std::string(60, static_cast<char>('a' + r % 26)), std::to_string(version), "", upd};
}

void Fill(BareOdbc& db, const std::string& table, bool withIds) {
  std::string marks = "?";
  for (int i = 1; i < 10; ++i) marks += ",?";
  SQLHSTMT st = db.Stmt("INSERT INTO " + table + " VALUES (" + marks + ")", true);
  db.Begin();
  for (int r = 0; r < kRows; ++r) {
    std::vector<std::string> v = RowValues(r, 0);
    if (withIds) v[8] = std::to_string((r + 1) * 100 + 1);
    SQLLEN ind[10];
    for (int c = 0; c < 10; ++c) {
      ind[c] = v[c].empty() ? SQL_NULL_DATA : static_cast<SQLLEN>(v[c].size());
      SQLBindParameter(st, c + 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 100, 0, v[c].data(), 0, &ind[c]);
    }
    db.Check(SQLExecute(st), st, "fill");
  }
  db.Commit();
  SQLFreeHandle(SQL_HANDLE_STMT, st);
}

// The baseline of an export: the statements it runs (rows without id,
// current ids, changed rows), in one transaction.
void BareExport(BareOdbc& db, const std::string& table) {
  db.Begin();
  SQLHSTMT none = db.Stmt("SELECT k FROM " + table + " WHERE (VOREPL_ID IS NULL OR VOREPL_ID = 0)", false);
  BareOdbc::ReadAll(none);
  SQLFreeHandle(SQL_HANDLE_STMT, none);
  SQLHSTMT ids = db.Stmt("SELECT VOREPL_ID FROM " + table + " WHERE VOREPL_ID IS NOT NULL", false);
  BareOdbc::ReadAll(ids);
  SQLFreeHandle(SQL_HANDLE_STMT, ids);
  SQLHSTMT rows = db.Stmt("SELECT * FROM " + table + " WHERE VOREPL_UPD >= ?", true);
  SQLLEN len = static_cast<SQLLEN>(std::strlen(kSince));
  SQLBindParameter(rows, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, len, 0, const_cast<char*>(kSince), len, &len);
  db.Check(SQLExecute(rows), rows, "select rows");
  if (BareOdbc::ReadAll(rows) != kRows) throw std::runtime_error("the baseline export did not read every row");
  SQLFreeHandle(SQL_HANDLE_STMT, rows);
  db.Commit();
}

// The baseline of giving ids: the keys of the rows without id, then one
// update by key per row.
void BareGiveIds(BareOdbc& db, const std::string& table) {
  SQLHSTMT keys = db.Stmt("SELECT k FROM " + table + " WHERE (VOREPL_ID IS NULL OR VOREPL_ID = 0)", false);
  std::vector<std::string> found;
  char buf[32];
  SQLLEN ind;
  while (SQLFetch(keys) == SQL_SUCCESS) {
    SQLGetData(keys, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
    found.emplace_back(buf);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, keys);
  db.Begin();
  SQLHSTMT up = db.Stmt("UPDATE " + table + " SET VOREPL_ID = ? WHERE k = ? AND (VOREPL_ID IS NULL OR VOREPL_ID = 0)",
                        true);
  SQLINTEGER id = 0;
  SQLLEN klen = 0;
  for (size_t i = 0; i < found.size(); ++i) {
    id = static_cast<SQLINTEGER>((i + 1) * 100 + 1);
    klen = static_cast<SQLLEN>(found[i].size());
    SQLBindParameter(up, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &id, 0, nullptr);
    SQLBindParameter(up, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, klen, 0, found[i].data(), klen, &klen);
    db.Check(SQLExecute(up), up, "update by key");
  }
  SQLFreeHandle(SQL_HANDLE_STMT, up);
  db.Commit();
}

// The baseline of an import: per row the stored row's lookup, then the
// insert or the update.
void BareImport(BareOdbc& db, const std::string& table, int version, bool update) {
  db.Begin();
  SQLHSTMT look = db.Stmt("SELECT VOREPL_ID, VOREPL_UPD FROM " + table + " WHERE VOREPL_ID = ?", true);
  std::string list, marks, sets;
  for (int c = 0; c < 10; ++c) {
    const std::string sep = c ? ", " : "";
    list += sep;
    list += kColumns[c];
    marks += sep + "?";
    sets += sep;
    sets += kColumns[c];
    sets += " = ?";
  }
  SQLHSTMT write = db.Stmt(update ? "UPDATE " + table + " SET " + sets + " WHERE VOREPL_ID = ?"
                                  : "INSERT INTO " + table + " (" + list + ") VALUES (" + marks + ")",
                           true);
  SQLINTEGER id = 0;
  char buf[64];
  SQLLEN ind;
  for (int r = 0; r < kRows; ++r) {
    std::vector<std::string> v = RowValues(r, version);
    id = (r + 1) * 100 + 1;
    v[8] = std::to_string(id);
    SQLBindParameter(look, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &id, 0, nullptr);
    SQLFreeStmt(look, SQL_CLOSE);
    db.Check(SQLExecute(look), look, "lookup");
    if (SQLFetch(look) == SQL_SUCCESS) {
      SQLGetData(look, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
      SQLGetData(look, 2, SQL_C_CHAR, buf, sizeof buf, &ind);
    }
    SQLFreeStmt(look, SQL_CLOSE);
    SQLLEN lens[10];
    for (int c = 0; c < 10; ++c) {
      lens[c] = static_cast<SQLLEN>(v[c].size());
      SQLBindParameter(write, c + 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, std::max<SQLLEN>(lens[c], 1), 0,
                       v[c].data(), lens[c], &lens[c]);
    }
    if (update) SQLBindParameter(write, 11, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &id, 0, nullptr);
    db.Check(SQLExecute(write), write, update ? "update" : "insert");
  }
  SQLFreeHandle(SQL_HANDLE_STMT, look);
  SQLFreeHandle(SQL_HANDLE_STMT, write);
  db.Commit();
}

// `work` on a fresh bare connection to `dsn`, as a function answering the
// seconds the work took: like the data layer, which connects anew for each
// export and import, the baseline meets a server that has not seen its
// statements yet; connecting is timed for neither.
std::function<double()> OnFreshConnection(const std::string& dsn, std::function<void(BareOdbc&)> work) {
  return [dsn, work] {
    BareOdbc db(dsn);
    return Seconds([&] { work(db); });
  };
}

// The peak memory, in MiB, of an export of `rows` rows of table memN on
// `dsn` in a process of its own.
double ExportPeakMiB(const std::string& kind, const std::string& dsn, const std::string& work, int rows) {
  const std::string table = "mem" + std::to_string(rows);
  {
    BareOdbc db(dsn);
    db.Exec(CreateTable(table));
    // PostgreSQL takes a text into a timestamp only cast; SQLite would cast
    // the text to a number.
    const std::string time =
        kind == "SQLite" ? "'2023-12-31 23:59:59'" : "CAST('2023-12-31 23:59:59' AS TIMESTAMP)";
    const std::string stamp =
        kind == "SQLite" ? "'2024-03-01 10:00:00'" : "CAST('2024-03-01 10:00:00' AS TIMESTAMP)";
    db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
            ") INSERT INTO " + table + " SELECT i, 'name ' || i, 'city', i * 7, i % 10000 + 0.25, " + time + ", '" +
            std::string(60, 'x') + "', 0, i * 100 + 1, " + stamp + " FROM n");
  }
  return bench::PeakMiB([&] {
    ExchangeNode n(0, dsn, "SOFTWARE\\Vornak\\Kestrum\\BenchMem" + std::to_string(getpid()),
                   work + "/" + table + ".st");
    n.tables->Add("MEM" + std::to_string(rows), 1, 2);
    bench::TimedExport(n, work + "/" + table + ".dat", kSince);
  });
}

void Run(const std::string& kind, const std::string& sourceDsn, const std::string& targetDsn,
         const std::string& work) {
  BareOdbc source(sourceDsn);
  BareOdbc target(targetDsn);
  for (BareOdbc* db : {&source, &target}) {
    for (const char* t : {"bench", "bench_base"}) {
      db->Exec(CreateTable(t));
      db->Exec(std::string("CREATE INDEX ") + t + "_id ON " + t + " (VOREPL_ID)");
    }
  }
  Fill(source, "bench", false);
  Fill(source, "bench_base", false);
  static int jobs = 0;
  ++jobs;
  ExchangeNode a(0, sourceDsn,
                 "SOFTWARE\\Vornak\\Kestrum\\BenchA" + std::to_string(getpid()) + "_" + std::to_string(jobs),
                 work + "/" + kind + "a.st");
  ExchangeNode b(0, targetDsn,
                 "SOFTWARE\\Vornak\\Kestrum\\BenchB" + std::to_string(getpid()) + "_" + std::to_string(jobs),
                 work + "/" + kind + "b.st");
  a.tables->Add("BENCH", 1, 2);
  b.tables->Add("BENCH", 1, 2);
  bench::ExchangeBaseline baseline;
  baseline.label = kind + " ";
  baseline.sourceExec = [&](const std::string& sql) { source.Exec(sql); };
  baseline.targetExec = [&](const std::string& sql) { target.Exec(sql); };
  baseline.giveIdsAndExport = OnFreshConnection(sourceDsn, [](BareOdbc& db) {
    BareGiveIds(db, "bench_base");
    BareExport(db, "bench_base");
  });
  // Giving ids left dead row versions behind; both tables start the next
  // measurements cleaned alike, not at autovacuum's whim.
  if (kind == "PostgreSQL")
    baseline.afterIds = [&] {
      for (const char* t : {"bench", "bench_base"}) source.Exec(std::string("VACUUM ANALYZE ") + t);
    };
  baseline.exportRows = OnFreshConnection(sourceDsn, [](BareOdbc& db) { BareExport(db, "bench_base"); });
  baseline.exportRounds = 3 * kRounds;
  baseline.importRows = [&](bool updates) {
    return OnFreshConnection(targetDsn, [updates](BareOdbc& db) {
      BareImport(db, "bench_base", updates ? 1 : 0, updates);
    })();
  };
  baseline.emptyTarget = [&](const std::string& table) {
    target.Exec("DROP TABLE " + table);
    target.Exec(CreateTable(table));
    target.Exec("CREATE INDEX " + table + "_id ON " + table + " (VOREPL_ID)");
  };
  baseline.updateSql = "UPDATE bench SET c3 = c3 + 1, VOREPL_UPD = '2024-06-01 00:00:00'";
  bench::RunExchangeRounds(a, b, work + "/" + kind, kSince, baseline);
}

// The export's peak memory for a small and a large table on `dsn`, taken
// before the rounds, while the process is still small.
void ReportExportMemory(const std::string& kind, const std::string& dsn, const std::string& work) {
  const double small = ExportPeakMiB(kind, dsn, work, kRows / 10), large = ExportPeakMiB(kind, dsn, work, kRows);
  std::printf("%s ", kind.c_str());
  bench::ReportPeakMiB(small, kRows / 10, large, kRows);
}

int Main() {
  const std::string work = bench::MakeWorkDir("odbc-bench");
  std::string ini;
  for (const char* n : {"a", "b"})
    ini += bench::SqliteDataSource(std::string("bench_sqlite_") + n, work + "/" + n + ".db");
  ini += bench::PostgresDataSource("bench_pg_admin", "postgres");
  for (const char* n : {"a", "b"})
    ini += bench::PostgresDataSource(std::string("bench_pg_") + n, std::string("kestrum_bench_") + n);
  bench::WriteOdbcSetup(work, ini);
  const bool port = bench::HavePostgres();

  std::printf("%d rows of a 10-column table; each figure beside the bare driver running the same statements\n",
              kRows);
  try {
    if (port) {
      BareOdbc admin("bench_pg_admin");
      for (const char* n : {"a", "b"}) {
        admin.Exec(std::string("DROP DATABASE IF EXISTS kestrum_bench_") + n);
        admin.Exec(std::string("CREATE DATABASE kestrum_bench_") + n);
      }
    }
    // Measured first: a measuring process starts as a copy of this one.
    ReportExportMemory("SQLite", "bench_sqlite_a", work);
    if (port) ReportExportMemory("PostgreSQL", "bench_pg_a", work);
    Run("SQLite", "bench_sqlite_a", "bench_sqlite_b", work);
    if (port) {
      Run("PostgreSQL", "bench_pg_a", "bench_pg_b", work);
      BareOdbc admin("bench_pg_admin");
      for (const char* n : {"a", "b"}) admin.Exec(std::string("DROP DATABASE kestrum_bench_") + n + " WITH (FORCE)");
    } else {
      std::printf("PostgreSQL: KESTRUM_TEST_PG_PORT is not set (scripts/bench starts a server); skipped\n");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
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
