// Export and import of 100,000 changed rows of a 10-column table in
// database files of type 1. Each figure is the best of a few runs, taken in
// turns with those of a bare sqlite3 program that runs the same statements,
// prepared, in one transaction and writes the same bytes. Run by
// scripts/bench (KESTRUM_REGISTRY and KESTRUM_BENCH_WORK set).
// Goals: export and imports within 1.5 times their baseline; the first
// export, which gives every row its id, within 2 times; export memory does
// not grow with the row count.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sqlite_tuning.h"
#include "support/bench_util.h"
#include "support/exchange_rounds.h"

namespace kestrum {
namespace {

using bench::ExchangeNode;
using bench::Seconds;

// Lower bound on VOREPL_UPD for the exports. Fill dates its rows in March 2024, so all of them
// count as changed. SQLite compares these values as text, which gives date order because the
// stored form runs from year to second.
constexpr char kSince[] = "1990-01-01 01:01:01";

constexpr int kRows = 100000;
// The order matches CreateTable's columns and RowValues' slots. The loops below choose how to bind
// by index: 0, 3 and 7 are integers, 4 a real, 5 and 9 dates, 8 the id, the rest text. Moving a
// column means changing each of those tests.
const char* kColumns[] = {"k", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "VOREPL_ID", "VOREPL_UPD"};

// A bare sqlite3 handle: the baseline, and the bench's set-up.
class Bare final {
 public:
  explicit Bare(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open " + path);
    // Waits up to 15 seconds for a lock held by another connection instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 15000);
  }
  // The v2 close also accepts a handle with statements not yet finalized, as when Step throws past
  // a caller's finalize.
  ~Bare() { sqlite3_close_v2(db_); }
  // Runs the statements in `sql` one after another and stops at the first that fails. CreateTable
  // depends on this, since its text holds two statements.
  void Exec(const std::string& sql) {
    char* e = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &e) != SQLITE_OK) {
      std::string why = e ? e : "?";
      sqlite3_free(e);
      throw std::runtime_error(sql + ": " + why);
    }
  }
  // The caller owns the statement and must finalize it.
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    return st;
  }
  // Advances once and resets, so a row that comes back is dropped and the statement can be bound
  // again for the next row. Loops that read rows call sqlite3_step themselves.
  void Step(sqlite3_stmt* st, const char* what) {
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db_));
    sqlite3_reset(st);
  }

 private:
  sqlite3* db_ = nullptr;
};

// The index serves the lookups and updates by VOREPL_ID. Its name is built from the table's
// because index names are unique within a database, and each file here holds two such tables. As
// an INTEGER PRIMARY KEY, k is the rowid itself.
std::string CreateTable(const std::string& name) {
  return "CREATE TABLE " + name +
         " (k INTEGER PRIMARY KEY, c1 VARCHAR(40), c2 VARCHAR(40), c3 INTEGER, c4 NUMERIC(12,2), c5 DATETIME, "
         "c6 VARCHAR(100), c7 INTEGER, VOREPL_ID INTEGER, VOREPL_UPD DATETIME); CREATE INDEX " + name + "_id ON " +
         name + " (VOREPL_ID)";
}

// Row r's ten values as the file carries them; `version` changes what an update sends.
std::vector<std::string> RowValues(int r, int version) {
  char upd[32];
  // The version moves the month: row 61 is "03/01/2024 10:01:01" in version 0 and "04/01/2024
  // 10:01:01" in version 1. The literal 0 before the month keeps it at two digits only up to
  // version 6.
  std::snprintf(upd, sizeof upd, "0%d/01/2024 10:%02d:%02d", 3 + version, (r / 60) % 60, r % 60);
  // Slot 8, the id, stays empty; Fill binds NULL there and BareImport a computed id.
  return {std::to_string(r + 1), "name " + std::to_string(r), "city " + std::to_string(r % 997),
          std::to_string(r * 7 + version), std::to_string(r % 10000) + ".25", "12/31/2023 23:59:59",
          std::string(60, static_cast<char>('a' + r % 26)), std::to_string(version), "", upd};
}

// "MM/DD/YYYY HH:MM:SS" as stored: "YYYY-MM-DD HH:MM:SS".
std::string Stored(const std::string& t) {
  // For "03/01/2024 10:01:01" the pieces are "2024", "03", "01" and " 10:01:01", the last with its
  // leading space. The input needs at least ten characters, or substr throws.
  return t.substr(6, 4) + "-" + t.substr(0, 2) + "-" + t.substr(3, 2) + t.substr(10);
}

void Fill(const std::string& path, const std::string& table) {
  Bare db(path);
  sqlite3_stmt* st = db.Prepare("INSERT INTO " + table + " VALUES (?,?,?,?,?,?,?,?,?,?)");
  // One transaction for all rows; otherwise each insert would commit on its own.
  db.Exec("BEGIN");
  for (int r = 0; r < kRows; ++r) {
    std::vector<std::string> v = RowValues(r, 0);
    for (int c = 0; c < 10; ++c) {
      if (c == 8) {
        // A row without id is what BareGiveIds looks for.
        sqlite3_bind_null(st, c + 1);
      } else if (c == 0 || c == 3 || c == 7) {
        sqlite3_bind_int64(st, c + 1, std::atoll(v[c].c_str()));
      } else if (c == 4) {
        sqlite3_bind_double(st, c + 1, std::atof(v[c].c_str()));
      } else {
        const std::string s = (c == 5 || c == 9) ? Stored(v[c]) : v[c];
        // SQLite must take its own copy, because s is gone before Step runs.
        sqlite3_bind_text(st, c + 1, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
    }
    db.Step(st, "fill");
  }
  db.Exec("COMMIT");
  sqlite3_finalize(st);
}

// Writes the length as four bytes, lowest first, whatever the machine's byte order: 300 becomes 2C
// 01 00 00, and -1 becomes four FF bytes.
void PutLength(std::FILE* f, int32_t n) {
  unsigned char b[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  std::fwrite(b, 1, 4, f);
}

// The baseline of an export: rows without id, current ids, then the
// changed rows written as length-prefixed texts, dates turned around.
void BareExport(const std::string& path, const std::string& table, const std::string& out) {
  Bare db(path);
  // Keeps the three reads on one snapshot of the database.
  db.Exec("BEGIN");
  for (const std::string& sql : {"SELECT rowid FROM " + table + " WHERE (VOREPL_ID IS NULL OR VOREPL_ID = 0)",
                                 "SELECT VOREPL_ID FROM " + table + " WHERE VOREPL_ID IS NOT NULL"}) {
    sqlite3_stmt* st = db.Prepare(sql);
    while (sqlite3_step(st) == SQLITE_ROW) sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  std::string list;
  for (int c = 0; c < 10; ++c) list += std::string(c ? ", " : "") + kColumns[c];
  sqlite3_stmt* st = db.Prepare("SELECT " + list + " FROM " + table + " WHERE VOREPL_UPD >= ?");
  sqlite3_bind_text(st, 1, kSince, -1, SQLITE_STATIC);
  std::FILE* f = std::fopen(out.c_str(), "wb");
  char num[64];
  std::string t;
  int rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < 10; ++c) {
      // This is the type of the stored value, not the declared one, so each value picks its own
      // branch.
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
          // Length -1 marks NULL and has no bytes after it, which keeps it apart from an empty
          // text of length 0.
          PutLength(f, -1);
          break;
        case SQLITE_INTEGER: {
          auto r = std::to_chars(num, num + sizeof num, static_cast<int64_t>(sqlite3_column_int64(st, c)));
          PutLength(f, static_cast<int32_t>(r.ptr - num));
          std::fwrite(num, 1, r.ptr - num, f);
          break;
        }
        case SQLITE_FLOAT: {
          // Without a precision, to_chars gives the shortest text that reads back as the same
          // double, such as 1234.25. It writes no terminator, so the length comes from r.ptr.
          auto r = std::to_chars(num, num + sizeof num, sqlite3_column_double(st, c));
          PutLength(f, static_cast<int32_t>(r.ptr - num));
          std::fwrite(num, 1, r.ptr - num, f);
          break;
        }
        default: {
          const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
          const int n = sqlite3_column_bytes(st, c);
          if (c == 5 || c == 9) {
            // "2024-03-01 10:01:01" becomes "03/01/2024 10:01:01". The length does not change, so
            // n still holds for the rewritten text.
            t.assign(s + 5, 2).append("/").append(s + 8, 2).append("/").append(s, 4).append(s + 10, n - 10);
            s = t.data();
          }
          PutLength(f, n);
          std::fwrite(s, 1, n, f);
        }
      }
    }
  }
  std::fclose(f);
  sqlite3_finalize(st);
  db.Exec("COMMIT");
  // A baseline that skipped rows would look too fast and spoil the comparison.
  if (rows != kRows) throw std::runtime_error("the baseline export did not read every row");
}

// The baseline of giving ids: the row ids of the rows without id, then one
// update per row in one transaction.
void BareGiveIds(const std::string& path, const std::string& table) {
  Bare db(path);
  sqlite3_stmt* keys = db.Prepare("SELECT rowid FROM " + table + " WHERE (VOREPL_ID IS NULL OR VOREPL_ID = 0)");
  // The keys are collected before the first update, so the select is not walking rows while they
  // change.
  std::vector<int64_t> found;
  while (sqlite3_step(keys) == SQLITE_ROW) found.push_back(sqlite3_column_int64(keys, 0));
  sqlite3_finalize(keys);
  db.Exec("BEGIN IMMEDIATE");
  // The repeated condition leaves alone a row that gained an id after the keys were read.
  sqlite3_stmt* up = db.Prepare("UPDATE " + table +
                                " SET VOREPL_ID = ? WHERE rowid = ? AND (VOREPL_ID IS NULL OR VOREPL_ID = 0)");
  for (size_t i = 0; i < found.size(); ++i) {
    // Ids run 101, 201, 301 and so on, the same form BareImport computes.
    sqlite3_bind_int64(up, 1, static_cast<int64_t>(i + 1) * 100 + 1);
    sqlite3_bind_int64(up, 2, found[i]);
    db.Step(up, "update by row id");
  }
  sqlite3_finalize(up);
  db.Exec("COMMIT");
}

// The baseline of an import: per row the stored row's lookup, then the
// insert or the update, the values bound as the file carries them.
void BareImport(const std::string& path, const std::string& table, int version, bool update) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < kRows; ++r) rows.push_back(RowValues(r, version));
  Bare db(path);
  db.Exec("BEGIN IMMEDIATE");
  sqlite3_stmt* look = db.Prepare("SELECT VOREPL_UPD FROM " + table + " WHERE VOREPL_ID = ?");
  std::string list, marks, sets;
  for (int c = 0; c < 10; ++c) {
    const std::string sep = c ? ", " : "";
    list += sep + kColumns[c];
    marks += sep + "?";
    sets += sep + kColumns[c] + " = ?";
  }
  // Both forms take the ten column values as parameters 1 to 10; the update has an eleventh for
  // its WHERE.
  sqlite3_stmt* write = db.Prepare(update ? "UPDATE " + table + " SET " + sets + " WHERE VOREPL_ID = ?"
                                          : "INSERT INTO " + table + " (" + list + ") VALUES (" + marks + ")");
  for (int r = 0; r < kRows; ++r) {
    std::vector<std::string>& v = rows[r];
    // The largest id is 10,000,001, well within an int.
    const int id = (r + 1) * 100 + 1;
    // The lookup's answer is read but decides nothing; `update` alone selects the write. The reset
    // allows the next id to be bound.
    sqlite3_bind_int(look, 1, id);
    if (sqlite3_step(look) == SQLITE_ROW) sqlite3_column_text(look, 0);
    sqlite3_reset(look);
    for (int c = 0; c < 10; ++c) {
      if (c == 8) {
        sqlite3_bind_int(write, c + 1, id);
      } else if (c == 0 || c == 3 || c == 7) {
        sqlite3_bind_int64(write, c + 1, std::atoll(v[c].c_str()));
      } else if (c == 4) {
        sqlite3_bind_double(write, c + 1, std::atof(v[c].c_str()));
      } else {
        if (c == 5 || c == 9) v[c] = Stored(v[c]);
        // No copy is needed here: v refers into `rows`, which outlives the step. That is why the
        // date is converted in place above and not into a local.
        sqlite3_bind_text(write, c + 1, v[c].data(), static_cast<int>(v[c].size()), SQLITE_STATIC);
      }
    }
    if (update) sqlite3_bind_int(write, 11, id);
    db.Step(write, update ? "update" : "insert");
  }
  sqlite3_finalize(look);
  sqlite3_finalize(write);
  db.Exec("COMMIT");
}

// The peak memory, in MiB, of an export of `rows` rows in a process of its own.
double ExportPeakMiB(const std::string& work, int rows) {
  const std::string path = work + "/mem" + std::to_string(rows) + ".db";
  {
    Bare db(path);
    db.Exec(CreateTable("bench"));
    // The rows already carry ids (101, 201, ...) and a 2024 date, so the export takes them all and
    // has no ids to give.
    db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
            ") INSERT INTO bench SELECT i, 'name ' || i, 'city', i * 7, i % 10000 + 0.25, '2023-12-31 23:59:59', "
            "printf('%.60c', 'x'), 0, i * 100 + 1, '2024-03-01 10:00:00' FROM n");
  }
  return bench::PeakMiB([&] {
    // The process id in the registry key keeps this node's state apart from that of other
    // processes.
    ExchangeNode n(1, path, "SOFTWARE\\Vornak\\Kestrum\\BenchMem" + std::to_string(getpid()), path + ".st");
    n.tables->Add("BENCH", 1, 2);
    bench::TimedExport(n, path + ".dat", kSince);
  });
}

int Main() {
  const std::string work = bench::MakeWorkDir("dao-bench");
  std::printf("%d rows of a 10-column table in database files of type 1; each figure beside a bare sqlite3 "
              "program running the same statements\n",
              kRows);
  try {
    const std::string a = work + "/a.db", b = work + "/b.db";
    {
      Bare sa(a), sb(b);
      for (Bare* db : {&sa, &sb})
        for (const char* t : {"bench", "bench_base"}) db->Exec(CreateTable(t));
    }
    // Both tables of a start with the same rows without ids, while b's stay empty to receive the
    // imports.
    Fill(a, "bench");
    Fill(a, "bench_base");
    ExchangeNode na(1, a, "SOFTWARE\\Vornak\\Kestrum\\BenchA" + std::to_string(getpid()), work + "/a.st");
    ExchangeNode nb(1, b, "SOFTWARE\\Vornak\\Kestrum\\BenchB" + std::to_string(getpid()), work + "/b.st");
    na.tables->Add("BENCH", 1, 2);
    nb.tables->Add("BENCH", 1, 2);
    const std::string baseFile = work + "/base.dat";

    bench::ExchangeBaseline baseline = bench::BaselineOf(
        {BareGiveIds, BareExport, BareImport, [](const std::string& at, const std::string& sql) { Bare(at).Exec(sql); }},
        a, b, baseFile);
    // Dropping the table also drops its index, which frees the index name for CreateTable to use
    // again.
    baseline.emptyTarget = [&](const std::string& table) {
      Bare db(b);
      db.Exec("DROP TABLE " + table);
      db.Exec(CreateTable(table));
    };
    // The new date is later than any that Fill wrote.
    baseline.updateSql = "UPDATE bench SET c3 = c3 + 1, VOREPL_UPD = '2024-06-01 00:00:00'";
    bench::RunExchangeRounds(na, nb, work + "/", kSince, baseline);

    // Two sizes ten times apart, 10,000 and 100,000 rows, show whether the peak grows with the row
    // count.
    const double small = ExportPeakMiB(work, kRows / 10), large = ExportPeakMiB(work, kRows);
    bench::ReportPeakMiB(small, kRows / 10, large, kRows);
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
