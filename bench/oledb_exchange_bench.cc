// Export and import of 100,000 changed rows of a 10-column table in a
// PostgreSQL database of type 2. Each figure is the best of a few runs,
// taken in turns with those of a bare libpq program that runs the same
// statements, prepared, in one transaction and writes the same bytes. Run
// by scripts/bench (KESTRUM_TEST_PG_PORT, KESTRUM_REGISTRY and
// KESTRUM_BENCH_WORK set).
// Goals: export and imports within 1.5 times their baseline; the first
// export, which gives every row its id, within 2 times; export memory does
// not grow with the row count.
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/oledb/oledb_types.h"
#include "support/bench_util.h"
#include "support/exchange_rounds.h"

namespace kestrum {
namespace {

using bench::ExchangeNode;
using bench::Seconds;

// Earlier than the 2024 stamps that FillSql writes, so the condition VOREPL_UPD >= kSince selects
// the whole table. BareExport relies on this when it compares its row count with kRows.
constexpr char kSince[] = "1990-01-01 01:01:01";
constexpr int kRows = 100000;
// The order is shared by position: kTypes, the columns in CreateTable, the SELECT in FillSql and
// the array v in BareImport follow it. A column moved here has to move in those as well.
const char* kColumns[] = {"k", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "VOREPL_ID", "VOREPL_UPD"};
const int32_t kTypes[] = {kDbTypeI4,  kDbTypeStr,         kDbTypeStr, kDbTypeI4, kDbTypeNumeric,
                          kDbTypeDbTimestamp, kDbTypeStr, kDbTypeI4,  kDbTypeI4, kDbTypeDbTimestamp};

// Needs the variable to be set, since a std::string cannot be built from the null that getenv
// gives otherwise. Main therefore asks HavePostgres before it opens a connection.
std::string Port() { return std::getenv("KESTRUM_TEST_PG_PORT"); }
std::string InitString(const std::string& db) {
  return "Provider=PostgreSQL;Data Source=127.0.0.1;Port=" + Port() + ";Initial Catalog=" + db + ";User ID=postgres";
}

// A bare libpq connection: the baseline, and the bench's set-up.
class Bare final {
 public:
  explicit Bare(const std::string& db) {
    conn_ = PQconnectdb(("host=127.0.0.1 port=" + Port() + " user=postgres dbname=" + db).c_str());
    if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_));
    // Drops the server's notices, such as the one DROP DATABASE IF EXISTS sends for a database
    // that is not there, which would otherwise go to stderr among the figures.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // Fixes the text form of timestamps whatever the server's default is; BareExport passes that
    // text straight to EncodeOleDbValue.
    Exec("SET DateStyle = ISO, YMD");
    Exec("SET extra_float_digits = 3");
  }
  ~Bare() { PQfinish(conn_); }
  // PQexec accepts several statements split by semicolons, which CreateTable needs, and runs them
  // as one transaction.
  void Exec(const std::string& sql) { Check(PQexec(conn_, sql.c_str()), sql); }
  // With no parameter types given, the server infers them from the statement, so callers can send
  // numbers and timestamps as text. A name belongs to its connection, and since the baselines open
  // their own Bare, "rows" or "write" can be prepared anew on each call.
  void Prepare(const char* name, const std::string& sql) { Check(PQprepare(conn_, name, sql.c_str(), 0, nullptr), sql); }
  // The caller owns the result and must PQclear it. The null lengths and formats mean that
  // parameters are null-terminated text, and the final 0 asks for text results.
  PGresult* Run(const char* name, const std::vector<const char*>& params) {
    PGresult* r = PQexecPrepared(conn_, name, static_cast<int>(params.size()), params.data(), nullptr, nullptr, 0);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) throw std::runtime_error(std::string(name) + ": " + PQerrorMessage(conn_));
    return r;
  }
  // Runs prepared `name` in single-row mode, handing each row to `row`.
  template <typename F>
  void Stream(const char* name, const std::vector<const char*>& params, F row) {
    // Single-row mode has to be requested right after the send, before the first PQgetResult;
    // otherwise libpq would gather the whole result in memory.
    if (!PQsendQueryPrepared(conn_, name, static_cast<int>(params.size()), params.data(), nullptr, nullptr, 0) ||
        !PQsetSingleRowMode(conn_))
      throw std::runtime_error(PQerrorMessage(conn_));
    // Reads until PQgetResult gives null, because the connection takes no new command before that.
    // Rows arrive as PGRES_SINGLE_TUPLE, followed by an empty PGRES_TUPLES_OK that marks the end.
    while (PGresult* r = PQgetResult(conn_)) {
      if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) row(r);
      else if (PQresultStatus(r) != PGRES_TUPLES_OK) throw std::runtime_error(PQerrorMessage(conn_));
      // Frees the row as soon as the callback returns, so a callback must copy what it wants to
      // keep, as BareGiveIds does with the ctid.
      PQclear(r);
    }
  }

 private:
  // Takes ownership of the result. The status is read before the clear, while the error text
  // belongs to the connection and outlives it.
  void Check(PGresult* r, const std::string& what) {
    const ExecStatusType s = PQresultStatus(r);
    PQclear(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) throw std::runtime_error(what + ": " + PQerrorMessage(conn_));
  }
  PGconn* conn_ = nullptr;
};

// Gives two statements in one string, so it must go through Exec and not Prepare. The index serves
// the lookups and updates by VOREPL_ID in an import.
std::string CreateTable(const std::string& name) {
  return "CREATE TABLE " + name +
         " (k INTEGER PRIMARY KEY, c1 VARCHAR(40), c2 VARCHAR(40), c3 INTEGER, c4 NUMERIC(12,2), c5 TIMESTAMP, "
         "c6 VARCHAR(100), c7 INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP); CREATE INDEX " + name + "_id ON " +
         name + " (VOREPL_ID)";
}

// Rows count from 1. With ids, row 1 gets 101 and row 2 gets 201, the same ids BareImport
// computes; without, VOREPL_ID stays NULL and the row is one that BareGiveIds picks up.
std::string FillSql(const std::string& table, int rows, bool ids) {
  return "INSERT INTO " + table + " SELECT i, 'name ' || i, 'city ' || (i % 997), i * 7, i % 10000 + 0.25, "
         "'2023-12-31 23:59:59', repeat(chr(97 + i % 26), 60), 0, " + (ids ? "i * 100 + 1" : "NULL") +
         ", '2024-03-01 10:00:00' FROM generate_series(1, " + std::to_string(rows) + ") AS g(i)";
}

// Writes the low byte first on any host: 300 becomes 2C 01 00 00, and the -1 that marks a null
// becomes four FF bytes.
void PutLength(std::FILE* f, int32_t n) {
  unsigned char b[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  std::fwrite(b, 1, 4, f);
}

std::string ColumnList() {
  std::string list;
  for (int c = 0; c < 10; ++c) list += std::string(c ? ", " : "") + kColumns[c];
  return list;
}

// The baseline of giving ids: the row addresses of the rows without id,
// then one update per row in one transaction.
void BareGiveIds(const std::string& db, const std::string& table) {
  Bare b(db);
  b.Prepare("keys", "SELECT ctid::text FROM " + table + " WHERE (VOREPL_ID IS NULL OR VOREPL_ID = 0)");
  // The addresses are collected before the first update, because the connection cannot run another
  // statement while Stream is still reading.
  std::vector<std::string> found;
  b.Stream("keys", {}, [&](PGresult* r) { found.emplace_back(PQgetvalue(r, 0, 0)); });
  b.Exec("BEGIN");
  // An update gives the row a new ctid, which does no harm here because each address found is used
  // once. The repeated condition on VOREPL_ID leaves a row alone that has an id already.
  b.Prepare("up", "UPDATE " + table + " SET VOREPL_ID = $1 WHERE ctid = $2::tid AND (VOREPL_ID IS NULL OR VOREPL_ID = 0)");
  for (size_t i = 0; i < found.size(); ++i) {
    const std::string id = std::to_string((i + 1) * 100 + 1);
    PQclear(b.Run("up", {id.c_str(), found[i].c_str()}));
  }
  b.Exec("COMMIT");
}

// The baseline of an export: rows without id, current ids, then the
// changed rows written in the binary layout.
void BareExport(const std::string& db, const std::string& table, const std::string& out) {
  Bare b(db);
  b.Prepare("none", "SELECT ctid::text FROM " + table + " WHERE (VOREPL_ID IS NULL OR VOREPL_ID = 0)");
  b.Prepare("ids", "SELECT VOREPL_ID FROM " + table + " WHERE VOREPL_ID IS NOT NULL");
  b.Prepare("rows", "SELECT " + ColumnList() + " FROM " + table + " WHERE VOREPL_UPD >= $1");
  b.Stream("none", {}, [](PGresult*) {});
  long sum = 0;
  b.Stream("ids", {}, [&](PGresult* r) { sum += std::atol(PQgetvalue(r, 0, 0)); });
  std::FILE* f = std::fopen(out.c_str(), "wb");
  std::string bytes;
  int rows = 0;
  b.Stream("rows", {kSince}, [&](PGresult* r) {
    ++rows;
    for (int c = 0; c < 10; ++c) {
      // A null is a length of -1 with no bytes after it, which keeps it apart from an empty text
      // of length 0.
      if (PQgetisnull(r, 0, c)) {
        PutLength(f, -1);
        continue;
      }
      if (!EncodeOleDbValue(kTypes[c], std::string_view(PQgetvalue(r, 0, c), PQgetlength(r, 0, c)), &bytes).ok())
        throw std::runtime_error("a value does not fit its layout");
      PutLength(f, static_cast<int32_t>(bytes.size()));
      std::fwrite(bytes.data(), 1, bytes.size(), f);
    }
  });
  std::fclose(f);
  // A table with fewer or more matching rows would make the timing incomparable, so it ends the
  // benchmark instead of giving a figure.
  if (rows != kRows) throw std::runtime_error("the baseline export did not read every row");
}

// The baseline of an import: per row the stored row's lookup, then the
// insert or the update, every value a text parameter.
void BareImport(const std::string& db, const std::string& table, int version, bool update) {
  Bare b(db);
  b.Exec("BEGIN");
  b.Prepare("look", "SELECT to_char(VOREPL_UPD, 'YYYY-MM-DD HH24:MI:SS') FROM " + table + " WHERE VOREPL_ID = $1");
  std::string marks, sets;
  for (int c = 0; c < 10; ++c) {
    const std::string sep = c ? ", " : "";
    marks += sep + "$" + std::to_string(c + 1);
    sets += sep + kColumns[c] + " = $" + std::to_string(c + 1);
  }
  // The update's $11 is the id to search for; $9 sets VOREPL_ID to the same value. An insert has
  // just the ten column values.
  b.Prepare("write", update ? "UPDATE " + table + " SET " + sets + " WHERE VOREPL_ID = $11"
                            : "INSERT INTO " + table + " (" + ColumnList() + ") VALUES (" + marks + ")");
  for (int r = 0; r < kRows; ++r) {
    const int i = r + 1;
    const std::string id = std::to_string(i * 100 + 1);
    PQclear(b.Run("look", {id.c_str()}));
    // The version moves c3, c7 and the stamp: row 1 has c3 = 7 and 2024-03-01 in version 0, c3 = 8
    // and 2024-04-01 in version 1.
    const std::string v[] = {std::to_string(i), "name " + std::to_string(i), "city " + std::to_string(i % 997),
                             std::to_string(i * 7 + version), std::to_string(i % 10000) + ".25",
                             "2023-12-31 23:59:59.000000000", std::string(60, static_cast<char>('a' + i % 26)),
                             std::to_string(version), id, "2024-0" + std::to_string(3 + version) + "-01 10:00:00.000000000"};
    // Holds bare pointers into v and id, which both stay alive until Run has returned.
    std::vector<const char*> params;
    for (const std::string& s : v) params.push_back(s.c_str());
    if (update) params.push_back(id.c_str());
    PQclear(b.Run("write", params));
  }
  b.Exec("COMMIT");
}

// The peak memory, in MiB, of an export of `rows` rows in a process of its own.
double ExportPeakMiB(const std::string& work, int rows) {
  const std::string db = "kestrum_oledb_mem" + std::to_string(rows);
  {
    Bare admin("postgres");
    admin.Exec("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)");
    admin.Exec("CREATE DATABASE " + db);
  }
  {
    Bare b(db);
    b.Exec(CreateTable("bench"));
    b.Exec(FillSql("bench", rows, true));
  }
  // Runs after success and after failure alike. FORCE ends sessions that are still open on the
  // database, which would otherwise block the drop.
  auto drop = [&] { Bare("postgres").Exec("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)"); };
  try {
    const double mib = bench::PeakMiB([&] {
      ExchangeNode n(2, InitString(db), "SOFTWARE\\Vornak\\Kestrum\\BenchMem" + std::to_string(getpid()),
                     work + "/mem.st");
      n.tables->Add("BENCH", 1, 2);
      bench::TimedExport(n, work + "/mem.dat", kSince);
    });
    drop();
    return mib;
  } catch (...) {
    drop();
    throw;
  }
}

int Main() {
  if (!bench::HavePostgres()) {
    std::printf("type 2: KESTRUM_TEST_PG_PORT is not set (scripts/bench starts a server); skipped\n");
    return 0;
  }
  const std::string work = bench::MakeWorkDir("oledb-bench");
  std::printf("%d rows of a 10-column table in PostgreSQL databases of type 2; each figure beside a bare libpq "
              "program running the same statements\n",
              kRows);
  const std::string a = "kestrum_oledb_a", b = "kestrum_oledb_b";
  try {
    {
      Bare admin("postgres");
      for (const std::string& db : {a, b}) {
        // Drop and create go in separate Execs: PostgreSQL refuses both inside a transaction, and
        // several statements in one PQexec form one.
        admin.Exec("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)");
        admin.Exec("CREATE DATABASE " + db);
      }
    }
    for (const std::string& db : {a, b})
      for (const char* t : {"bench", "bench_base"}) Bare(db).Exec(CreateTable(t));
    // The source alone is filled, without ids, so the first export has ids to give and the target
    // starts empty.
    for (const char* t : {"bench", "bench_base"}) Bare(a).Exec(FillSql(t, kRows, false));
    ExchangeNode na(2, InitString(a), "SOFTWARE\\Vornak\\Kestrum\\BenchA" + std::to_string(getpid()), work + "/a.st");
    ExchangeNode nb(2, InitString(b), "SOFTWARE\\Vornak\\Kestrum\\BenchB" + std::to_string(getpid()), work + "/b.st");
    na.tables->Add("BENCH", 1, 2);
    nb.tables->Add("BENCH", 1, 2);
    const std::string baseFile = work + "/base.dat";
    bench::ExchangeBaseline baseline = bench::BaselineOf(
        {BareGiveIds, BareExport, BareImport, [](const std::string& at, const std::string& sql) { Bare(at).Exec(sql); }},
        a, b, baseFile);
    baseline.emptyTarget = [&](const std::string& table) { Bare(b).Exec("TRUNCATE " + table); };
    // Brings bench to what BareImport writes for version 1: c3 one higher, c7 = 1 and the stamp of
    // 2024-04-01 10:00:00.
    baseline.updateSql = "UPDATE bench SET c3 = c3 + 1, c7 = 1, VOREPL_UPD = '2024-04-01 10:00:00'";
    bench::RunExchangeRounds(na, nb, work + "/", kSince, baseline);

    const double small = ExportPeakMiB(work, kRows / 10), large = ExportPeakMiB(work, kRows);
    bench::ReportPeakMiB(small, kRows / 10, large, kRows);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  // Reached on success only; after a failure the databases stay until the DROP IF EXISTS of the
  // next run.
  Bare admin("postgres");
  for (const std::string& db : {a, b}) admin.Exec("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)");
  std::filesystem::remove_all(work);
  return 0;
}

}  // namespace
}  // namespace kestrum

int main() { return kestrum::Main(); }
