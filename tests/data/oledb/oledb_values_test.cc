// The values of every PostgreSQL type that database type 2 carries: their
// bytes in the file, and the same values at the partner; the types and
// numbers it refuses, and an id that cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/exchange_file_reader.h"
#include "data/exchange_file_writer.h"
#include "data/id_set.h"
#include "data/oledb/oledb_types.h"
#include "data/replication/repl_node.h"
#include "data/vo_db_exp.h"
#include "support/scoped_registry.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::ReplNode;
using test::TestDatabase;

constexpr char kUpd[] = "'2024-03-01 10:00:00'";

// The process's time zone, which the nodes' sessions take, for one test.
class ScopedZone final {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
  }
  ~ScopedZone() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::optional<std::string> old_;
};

class OleDbValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string port;
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port);
    std::string why;
    for (auto* db : {&a_, &b_}) {
      *db = TestDatabase::Create(test::DbKind::kPostgres, &why);
      ASSERT_TRUE(*db) << why;
    }
  }
  ReplNode Node(TestDatabase& db, const std::string& id) {
    return ReplNode(2, CDBLinkInfo(test::OleDbInitStringOf(db), "", ""), id, dir_.path());
  }

  std::unique_ptr<TestDatabase> a_, b_;
  test::ScopedRegistry registry_;
  test::TempDir dir_;
};

// Each type: a column definition, a value literal, the type number and the
// value's length in the file (-1: NULL).
TEST_F(OleDbValuesTest, EveryCarriedTypeHasItsLayoutInTheFileAndArrivesUnchanged) {
  struct Case {
    const char* type;
    const char* literal;
    int32_t db_type;
    int32_t length;
  };
  const Case cases[] = {
      {"BOOLEAN", "TRUE", kDbTypeBool, 2},
      {"SMALLINT", "-32768", kDbTypeI2, 2},
      {"INTEGER", "2147483647", kDbTypeI4, 4},
      {"BIGINT", "-9223372036854775808", kDbTypeI8, 8},
      {"OID", "4294967295", kDbTypeUi4, 4},
      {"REAL", "3.4028235e38", kDbTypeR4, 4},
      {"DOUBLE PRECISION", "0.1", kDbTypeR8, 8},
      {"NUMERIC(38,10)", "-1234567890123456789012345678.0123456789", kDbTypeNumeric, 19},
      {"NUMERIC", "0.000001", kDbTypeNumeric, 19},
      {"MONEY", "'-922337203685477.58'", kDbTypeCy, 8},
      {"DATE", "'2024-02-29'", kDbTypeDbDate, 6},
      {"TIME", "'23:59:58'", kDbTypeDbTime, 6},
      {"TIMESTAMP", "'1999-12-31 23:59:58.123456'", kDbTypeDbTimestamp, 16},
      {"TIMESTAMPTZ", "'2024-07-01 12:00:00+00'", kDbTypeDbTimestamp, 16},
      {"BYTEA", "'\\x00ff00'::bytea", kDbTypeBytes, 3},
      {"BYTEA", "''::bytea", kDbTypeBytes, 0},  // empty, not NULL
      {"TEXT", "''", kDbTypeStr, 1},             // empty, not NULL
      {"VARCHAR(10)", "'x'", kDbTypeStr, 2},
      {"CHAR(3)", "'ab'", kDbTypeStr, 4},
      {"TEXT", "'Grüße'", kDbTypeStr, 8},
      {"NAME", "'n'", kDbTypeStr, 2},
      {"TEXT", "NULL", kDbTypeStr, -1},
  };
  std::string columns, values;
  for (size_t i = 0; i < std::size(cases); ++i) {
    columns += ", c" + std::to_string(i) + " " + cases[i].type;
    values += std::string(", ") + cases[i].literal;
  }
  for (TestDatabase* db : {a_.get(), b_.get()})
    db->Execute("CREATE TABLE vals (k INTEGER PRIMARY KEY" + columns + ", VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  a_->Execute("INSERT INTO vals VALUES (1" + values + ", NULL, " + kUpd + ")");
  ReplNode a = Node(*a_, "01");
  ReplNode b = Node(*b_, "02");
  a.Select("VALS");
  b.Select("VALS");
  ASSERT_EQ(a.Export(dir_.File("a.dat")), 0) << a.LastError();

  auto file = ExchangeFileReader::Open(dir_.File("a.dat"));
  ASSERT_TRUE(file.ok()) << file.status().message();
  const ExchangeSection* section = (*file)->FindSection("VALS");
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->columns().size(), std::size(cases) + 3);
  std::vector<ExchangeValue> row;
  ExchangeRowCursor rows = section->Rows();
  ASSERT_TRUE(rows.Next(&row));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].type + std::string(" ") + cases[i].literal);
    EXPECT_EQ(section->columns()[i + 1].type, cases[i].db_type);
    EXPECT_EQ(row[i + 1] ? static_cast<int32_t>(row[i + 1]->size()) : -1, cases[i].length);
  }
  // Spot checks of the bytes: a Boolean true is -1, a date is year, month, day.
  EXPECT_EQ(std::string(*row[1]), std::string("\xff\xff", 2));
  EXPECT_EQ(std::string(*row[11]), std::string("\xe8\x07\x02\x00\x1d\x00", 6));

  ASSERT_EQ(b.Import(dir_.File("a.dat")), 0) << b.LastError();
  EXPECT_EQ(b.inserted, 1);
  const std::string query = "SELECT *, (c13 = '2024-07-01 12:00:00+00') FROM vals";
  EXPECT_EQ(b_->Query(query), a_->Query(query));
  EXPECT_EQ(b_->Scalar("SELECT c13 = '2024-07-01 12:00:00+00' FROM vals"), "1");
}

TEST_F(OleDbValuesTest, ATypeOutsideTheTableFailsTheExportWithCode12NamingColumnAndType) {
  for (const char* type : {"UUID", "JSON", "INTEGER[]", "INTERVAL", "INET"}) {
    SCOPED_TRACE(type);
    a_->Execute("DROP TABLE IF EXISTS odd");
    a_->Execute(std::string("CREATE TABLE odd (k INTEGER, strange ") + type + ", VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    a_->Execute(std::string("INSERT INTO odd (k, VOREPL_ID, VOREPL_UPD) VALUES (1, 101, ") + kUpd + ")");
    ReplNode a = Node(*a_, "01");
    a.Select("ODD");
    try {
      (void)a.Export(dir_.File("a.dat"));
      FAIL() << "exported";
    } catch (const CvoDBExp& e) {
      EXPECT_EQ(e.Code(), 12);
      EXPECT_NE(e.Text().find("ADO TableToFileEx"), std::string::npos) << e.Text();
      EXPECT_NE(e.Text().find("strange"), std::string::npos) << e.Text();
    }
  }
}

TEST_F(OleDbValuesTest, ANumberPast38DigitsIsRefusedNeverRounded) {
  a_->Execute("CREATE TABLE nums (n NUMERIC, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  a_->Execute(std::string("INSERT INTO nums VALUES (123456789012345678901234567890123456789, 101, ") + kUpd + ")");
  ReplNode a = Node(*a_, "01");
  a.Select("NUMS");
  try {
    (void)a.Export(dir_.File("a.dat"));
    FAIL() << "exported";
  } catch (const CvoDBExp& e) {
    EXPECT_NE(e.Text().find("39 digits"), std::string::npos) << e.Text();
    EXPECT_NE(e.Text().find("column N (numeric)"), std::string::npos) << e.Text();
  }
}

// A time-zone-aware VOREPL_UPD is compared with the since-time in local
// time, as the run dates are kept.
TEST_F(OleDbValuesTest, ATimestampWithTimeZoneReplicatesAndComparesInLocalTime) {
  for (TestDatabase* db : {a_.get(), b_.get()})
    db->Execute("CREATE TABLE tz (k INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMPTZ)");
  a_->Execute("SET TIME ZONE LOCAL");
  a_->Execute("INSERT INTO tz VALUES (1, NULL, '2024-03-01 10:00:00'::timestamp AT TIME ZONE current_setting('TimeZone'))");
  ReplNode a = Node(*a_, "01");
  ReplNode b = Node(*b_, "02");
  a.Select("TZ");
  b.Select("TZ");
  ASSERT_EQ(a.Export(dir_.File("a.dat"), "2024-03-01 10:00:00"), 0) << a.LastError();
  ASSERT_EQ(b.Import(dir_.File("a.dat")), 0) << b.LastError();
  EXPECT_EQ(b.inserted, 1);
  EXPECT_EQ(b_->Scalar("SELECT COUNT(*) FROM tz"), "1");
}

// Rows are written in batches cast to the column's type: a value too long
// for the receiver's column fails the file, it is never cut.
TEST_F(OleDbValuesTest, AValueTooLongForTheReceiversColumnFailsTheFileUncut) {
  a_->Execute("CREATE TABLE t (k INTEGER, name VARCHAR(10), code CHAR(5), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  b_->Execute("CREATE TABLE t (k INTEGER, name VARCHAR(3), code CHAR(2), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  a_->Execute(std::string("INSERT INTO t VALUES (1, 'ok', 'ab', NULL, ") + kUpd + ")");
  a_->Execute(std::string("INSERT INTO t VALUES (2, 'abcdef', 'ab', NULL, ") + kUpd + ")");
  ReplNode a = Node(*a_, "01");
  ReplNode b = Node(*b_, "02");
  a.Select("T");
  b.Select("T");
  ASSERT_EQ(a.Export(dir_.File("a.dat")), 0) << a.LastError();
  try {
    EXPECT_EQ(b.Import(dir_.File("a.dat")), -1);
  } catch (const CvoDBExp& e) {
    EXPECT_NE(e.Text().find("too long"), std::string::npos) << e.Text();
  }
  EXPECT_EQ(b_->Scalar("SELECT COUNT(*) FROM t"), "0");
}

// A row whose id cannot be written fails its table with code 11: it would
// otherwise travel later with no id, which every partner refuses.
TEST_F(OleDbValuesTest, AFailedIdWriteIsCode11) {
  a_->Execute("CREATE TABLE guarded (k INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  a_->Execute("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'no ids here'; END $$");
  a_->Execute("CREATE TRIGGER guard BEFORE UPDATE ON guarded FOR EACH ROW EXECUTE FUNCTION refuse()");
  a_->Execute(std::string("INSERT INTO guarded VALUES (1, NULL, ") + kUpd + ")");
  ReplNode a = Node(*a_, "01");
  a.Select("GUARDED");
  try {
    (void)a.Export(dir_.File("a.dat"));
    FAIL() << "exported";
  } catch (const CvoDBExp& e) {
    EXPECT_EQ(e.Code(), 11);
    EXPECT_NE(e.Text().find("no ids here"), std::string::npos) << e.Text();
  }
  EXPECT_EQ(a_->Scalar("SELECT COUNT(*) FROM guarded WHERE VOREPL_ID IS NULL"), "1");
}

// Batches of rows travel in the copy text format: texts that mean something
// there (backslash, tab, line ends, \N, \.), empty against NULL, bytes,
// fractions of seconds and UTF-8 arrive as sent, inserted and updated.
TEST_F(OleDbValuesTest, AwkwardValuesArriveUnchangedThroughBatchesInsertedAndUpdated) {
  const char* const texts[] = {
      "E'a\\\\b'",   "E'tab\\there'", "E'line\\nbreak'", "E'cr\\rhere\\r\\n'", "E'\\\\N'",  "E'\\\\.'",
      "'N'",         "''",            "NULL",            "'Grüße 日本'",        "E'\\x01ctl\\x7f'",
      "E'ends\\\\'", "'\"q\" {a,b}'", "''''",             "E'\\\\x41'",          "' spaced '"};
  const char* const bytes[] = {"'\\x00'", "'\\x5c4e'", "''", "NULL", "'\\x0a0d09'", "'\\x5c2e0a'"};
  const char* const times[] = {"'1999-12-31 23:59:58.123456'", "NULL", "'0005-01-02 03:04:05'"};
  const char* const numbers[] = {"-0.000001", "NULL", "12345678901234.5"};
  for (TestDatabase* db : {a_.get(), b_.get()})
    db->Execute("CREATE TABLE vals (k INTEGER PRIMARY KEY, t TEXT, v VARCHAR(30), b BYTEA, ts TIMESTAMP, "
                "n NUMERIC(20,6), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  // The rows must arrive by one statement each way: a batch that failed and
  // was applied again row by row would hide a fault of its own road.
  b_->Execute("CREATE TABLE statements (what TEXT)");
  b_->Execute("CREATE FUNCTION note() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN INSERT INTO statements VALUES (TG_OP); RETURN NULL; END $$");
  b_->Execute("CREATE TRIGGER noted AFTER INSERT OR UPDATE ON vals FOR EACH STATEMENT EXECUTE FUNCTION note()");
  const int rows = static_cast<int>(std::size(texts));
  for (int k = 0; k < rows; ++k) {
    const std::string t = texts[k];
    a_->Execute("INSERT INTO vals VALUES (" + std::to_string(k) + ", " + t + ", " + t + ", " +
                bytes[k % std::size(bytes)] + ", " + times[k % std::size(times)] + ", " +
                numbers[k % std::size(numbers)] + ", NULL, " + kUpd + ")");
  }
  ReplNode a = Node(*a_, "01");
  ReplNode b = Node(*b_, "02");
  a.Select("VALS");
  b.Select("VALS");
  const std::string query = "SELECT k, t, v, encode(b, 'hex'), ts::text, n::text, VOREPL_ID FROM vals ORDER BY k";
  ASSERT_EQ(a.Export(dir_.File("a.dat")), 0) << a.LastError();
  ASSERT_EQ(b.Import(dir_.File("a.dat")), 0) << b.LastError();
  EXPECT_EQ(b.inserted, rows);
  EXPECT_EQ(b_->Query(query), a_->Query(query));
  EXPECT_EQ(b_->Scalar("SELECT COUNT(*) FROM vals WHERE t = ''"), "1");
  EXPECT_EQ(b_->Scalar("SELECT COUNT(*) FROM vals WHERE t IS NULL"), "1");

  a_->Execute("UPDATE vals SET t = t || E'\\\\\\t', v = E'\\n' || v, b = b || '\\x5c'::bytea, "
              "ts = ts + INTERVAL '1 microsecond', VOREPL_UPD = '2024-03-01 11:00:00'");
  ASSERT_EQ(a.Export(dir_.File("a2.dat"), "2024-03-01 11:00:00"), 0) << a.LastError();
  ASSERT_EQ(b.Import(dir_.File("a2.dat")), 0) << b.LastError();
  EXPECT_EQ(b.updated, rows);
  EXPECT_EQ(b_->Query(query), a_->Query(query));
  EXPECT_EQ(b_->Scalar("SELECT string_agg(what, ' ') FROM statements"), "INSERT UPDATE");
}

// A role that may not create temporary tables has no staging table: its
// batches of updates, and of inserts into a table a copy would pass by (a
// rule), go as arrays, each batch still one statement.
TEST_F(OleDbValuesTest, ARoleWithoutTemporaryTablesAppliesBatchesAsArrays) {
  const std::string role = b_->dsn() + "_no_temp";
  b_->Execute("CREATE ROLE " + role + " LOGIN");
  b_->Execute("REVOKE TEMPORARY ON DATABASE " + b_->dsn() + " FROM PUBLIC");
  b_->Execute("GRANT CREATE ON SCHEMA public TO " + role);
  for (TestDatabase* db : {a_.get(), b_.get()})
    for (const char* table : {"plain", "ruled"})
      db->Execute(std::string("CREATE TABLE ") + table +
                  " (k INTEGER PRIMARY KEY, t TEXT, b BYTEA, ts TIMESTAMP, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  b_->Execute("CREATE TABLE seen (k INTEGER)");
  b_->Execute("CREATE TABLE statements (what TEXT)");
  b_->Execute("CREATE FUNCTION note() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN INSERT INTO statements VALUES (TG_TABLE_NAME || ' ' || TG_OP); RETURN NULL; END $$");
  b_->Execute("CREATE RULE noted AS ON INSERT TO ruled DO ALSO INSERT INTO seen VALUES (NEW.k)");
  for (const char* table : {"plain", "ruled", "seen", "statements"})
    b_->Execute(std::string("ALTER TABLE ") + table + " OWNER TO " + role);
  for (const char* table : {"plain", "ruled"}) {
    b_->Execute(std::string("CREATE TRIGGER noted AFTER INSERT OR UPDATE ON ") + table +
                " FOR EACH STATEMENT EXECUTE FUNCTION note()");
    a_->Execute(std::string("INSERT INTO ") + table +
                " SELECT g, CASE g % 3 WHEN 0 THEN NULL WHEN 1 THEN E'a\\\\b\\t{\"q\"}' ELSE 'Grüße' END, "
                "CASE WHEN g % 2 = 0 THEN '\\x5c00'::bytea END, '1999-12-31 23:59:58.123456'::timestamp + g * "
                "INTERVAL '1 second', NULL, " + kUpd + " FROM generate_series(1, 300) g");
  }
  ReplNode a = Node(*a_, "01");
  std::string login = test::OleDbInitStringOf(*b_);
  login.replace(login.rfind("User ID=postgres"), std::string::npos, "User ID=" + role);
  ReplNode receiver(2, CDBLinkInfo(login, "", ""), "02", dir_.path());
  for (ReplNode* node : {&a, &receiver}) {
    node->Select("PLAIN");
    node->Select("RULED");
  }
  const std::string query = "SELECT k, t, encode(b, 'hex'), ts::text, VOREPL_ID FROM plain UNION ALL "
                            "SELECT k, t, encode(b, 'hex'), ts::text, VOREPL_ID FROM ruled ORDER BY 1, 5";
  ASSERT_EQ(a.Export(dir_.File("a.dat")), 0) << a.LastError();
  ASSERT_EQ(receiver.Import(dir_.File("a.dat")), 0) << receiver.LastError();
  EXPECT_EQ(receiver.inserted, 600);
  a_->Execute("UPDATE plain SET t = t || E'\\n', ts = ts + INTERVAL '1 microsecond', VOREPL_UPD = '2024-03-01 11:00:00'");
  a_->Execute("UPDATE ruled SET b = b || '\\x0a'::bytea, VOREPL_UPD = '2024-03-01 11:00:00'");
  ASSERT_EQ(a.Export(dir_.File("a2.dat"), "2024-03-01 11:00:00"), 0) << a.LastError();
  ASSERT_EQ(receiver.Import(dir_.File("a2.dat")), 0) << receiver.LastError();
  EXPECT_EQ(receiver.updated, 600);
  EXPECT_EQ(b_->Query(query), a_->Query(query));
  EXPECT_EQ(b_->Scalar("SELECT COUNT(DISTINCT k) FROM seen"), "300");
  EXPECT_EQ(b_->Scalar("SELECT string_agg(what, ' ' ORDER BY what) FROM statements"),
            "plain INSERT plain UPDATE ruled INSERT ruled UPDATE");
  EXPECT_EQ(b_->Scalar("SELECT has_database_privilege('" + role + "', current_database(), 'TEMPORARY')"), "0");
}

// A rule of the receiver's table applies to every row of a batch, as it
// would to an INSERT of each.
TEST_F(OleDbValuesTest, ARuleOfTheReceiversTableSeesEveryRowOfABatch) {
  for (TestDatabase* db : {a_.get(), b_.get()})
    db->Execute("CREATE TABLE ruled (k INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  b_->Execute("CREATE TABLE seen (k INTEGER)");
  b_->Execute("CREATE RULE noted AS ON INSERT TO ruled DO ALSO INSERT INTO seen VALUES (NEW.k)");
  a_->Execute(std::string("INSERT INTO ruled SELECT g, NULL, ") + kUpd + " FROM generate_series(1, 300) g");
  ReplNode a = Node(*a_, "01");
  ReplNode b = Node(*b_, "02");
  a.Select("RULED");
  b.Select("RULED");
  ASSERT_EQ(a.Export(dir_.File("a.dat")), 0) << a.LastError();
  ASSERT_EQ(b.Import(dir_.File("a.dat")), 0) << b.LastError();
  EXPECT_EQ(b.inserted, 300);
  EXPECT_EQ(b_->Scalar("SELECT COUNT(DISTINCT k) FROM seen"), "300");
}

// A value refused while a batch is copied, by the server (a text that is no
// UTF-8) or here (an integer of 3 bytes), fails the batch there: it is
// undone and applied again row by row, so the error names the row (the
// server's) or the column (this node's refusal) and nothing of the file
// stays.
TEST_F(OleDbValuesTest, ABatchRefusedWhileCopiedNamesItsRowAndAppliesNothing) {
  auto i4 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto at = [](int hour) {
    std::string out;
    for (int v : {2024, 3, 1, hour, 0, 0}) out += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    return out + std::string(4, '\0');
  };
  int sequence = 0;
  // A file of sender 02 with rows 1..300 of table ITEMS at `hour`; row
  // `bad` has a name that is no UTF-8, or a K of 3 bytes if `shortKey`.
  auto write = [&](int hour, int bad, bool shortKey = false) {
    const std::string path = dir_.File("f" + std::to_string(++sequence) + ".dat");
    auto writer = ExchangeFileWriter::Create(path);
    EXPECT_TRUE(writer.ok());
    EXPECT_TRUE((*writer)->WriteHeader("02", sequence).ok());
    EXPECT_TRUE((*writer)->BeginSection("ITEMS", {{"K", kDbTypeI4}, {"NAME", kDbTypeStr}, {"VOREPL_ID", kDbTypeI4},
                                                 {"VOREPL_UPD", kDbTypeDbTimestamp}},
                                        "2024-03-01 10:00:00")
                    .ok());
    CIdSet none;
    EXPECT_TRUE((*writer)->WriteDeletedIds(none).ok());
    for (int k = 1; k <= 300; ++k) {
      const std::string name = k == bad ? "bad \xff\xfe" : "n" + std::to_string(k) + "@" + std::to_string(hour);
      const std::string key = k == bad && shortKey ? i4(k).substr(0, 3) : i4(k);
      for (const std::string& v : {key, (shortKey ? "n" : name) + std::string(1, '\0'), i4(k * 100 + 2), at(hour)})
        EXPECT_TRUE((*writer)->WriteValue(v).ok());
    }
    EXPECT_TRUE((*writer)->EndSection().ok());
    EXPECT_TRUE((*writer)->Close().ok());
    return path;
  };
  b_->Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER UNIQUE, VOREPL_UPD TIMESTAMP)");
  ReplNode b = Node(*b_, "01");
  b.Select("ITEMS");
  for (const bool shortKey : {false, true}) {
    for (const bool update : {false, true}) {
      SCOPED_TRACE(std::string(shortKey ? "short key, " : "no UTF-8, ") + (update ? "update" : "insert"));
      b_->Execute("DELETE FROM items");
      if (update) {
        ASSERT_EQ(b.Import(write(10, 0)), 0) << b.LastError();
      }
      const auto before = b_->Query("SELECT * FROM items ORDER BY k");
      std::string error;
      try {
        if (b.Import(write(11, 137, shortKey)) != 0) error = b.LastError();
      } catch (const CvoDBExp& e) {
        error = e.Text();
      }
      EXPECT_NE(error.find(shortKey ? std::string("column K: a value of type 3 has 3 bytes")
                                    : std::string("row 137 of the file (VOREPL_ID 13702) cannot be ") +
                                          (update ? "updated" : "inserted")),
                std::string::npos)
          << error;
      EXPECT_EQ(b_->Query("SELECT * FROM items ORDER BY k"), before);
    }
  }
}

// Batches are copied in the binary format where every column has a binary
// form: awkward values of each type, inserted and then updated, are stored
// exactly as the text format stores them. Table AWK_TEXT is the same on
// both sides but for a UUID column at the receiver, which keeps its
// batches in the text format; both are read back in the server's binary
// forms. Time-zone columns are read in a zone with summer time (a gap, a
// doubled hour, local mean time of the year 1).
TEST_F(OleDbValuesTest, AwkwardValuesGoInBinaryAndAreStoredAsTheTextCopyStoresThem) {
  ScopedZone zone("America/New_York");
  const std::string sender =
      " (k INTEGER PRIMARY KEY, bo BOOLEAN, i2 SMALLINT, i4 INTEGER, i8 BIGINT, o OID, r REAL, d DOUBLE PRECISION, "
      "n NUMERIC, n2 NUMERIC(20,6), dt DATE, tm TIME, ts TIMESTAMP, tz TIMESTAMPTZ, t TEXT, v VARCHAR(300), "
      "c CHAR(5), nm NAME, b BYTEA, u TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)";
  // The receiver's own types where they differ: a wider integer and float
  // (read from the text of the narrower one), fewer decimals (rounded).
  const std::string receiver =
      " (k INTEGER PRIMARY KEY, bo BOOLEAN, i2 INTEGER, i4 INTEGER, i8 BIGINT, o OID, r DOUBLE PRECISION, "
      "d DOUBLE PRECISION, n NUMERIC, n2 NUMERIC(12,2), dt DATE, tm TIME, ts TIMESTAMP, tz TIMESTAMPTZ, t TEXT, "
      "v VARCHAR(300), c CHAR(5), nm NAME, b BYTEA, u ";
  for (const char* table : {"awk", "awk_text"}) a_->Execute(std::string("CREATE TABLE ") + table + sender);
  b_->Execute("CREATE TABLE awk" + receiver + "TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  b_->Execute("CREATE TABLE awk_text" + receiver + "UUID, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  // One statement each way per table: a batch that failed and was applied
  // again row by row would hide a fault of its own road.
  b_->Execute("CREATE TABLE statements (what TEXT)");
  b_->Execute("CREATE FUNCTION note() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN INSERT INTO statements VALUES (TG_TABLE_NAME || ' ' || TG_OP); RETURN NULL; END $$");
  for (const char* table : {"awk", "awk_text"})
    b_->Execute(std::string("CREATE TRIGGER noted AFTER INSERT OR UPDATE ON ") + table +
                " FOR EACH STATEMENT EXECUTE FUNCTION note()");
  const char* const rows[] = {
      "1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
      "NULL",
      "2, TRUE, -32768, -2147483648, -9223372036854775808, 0, '-3.4028235e38', '-1.7976931348623157e308', "
      "-99999999999999999999999999999999999999, -1234567890.125, '0001-01-01', '00:00:00', '0001-01-01 00:00:00', "
      "'0001-01-01 00:00:00', '', '', '', '', ''::bytea, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'",
      "3, FALSE, 32767, 2147483647, 9223372036854775807, 4294967295, 'NaN', 'NaN', "
      "0.00000000000000000000000000000000000001, 0.004999, '9999-12-31', '23:59:59', '9999-12-31 23:59:59.999999', "
      "'2024-03-10 02:30:00', repeat('x', 100000) || 'ä', 'Grüße 日本 🎉', 'ä', repeat('n', 63), '\\x00ff00'::bytea, "
      "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12'",
      "4, TRUE, 0, 0, 0, 1, '-0', '-0', 0.000, 1.005, '2000-01-01', '12:34:56', '1999-12-31 23:59:59.999999', "
      "'2024-11-03 01:30:00', E'tab\\there\\nline\\\\', E'\\\\N', 'ab', 'x', '\\x5c2e0a00'::bytea, NULL",
      "5, FALSE, -1, 1, -1, 2, 'Infinity', '-Infinity', 1234567890123456789.1234567890123456789, 9999999999.994, "
      "'2024-02-29', '00:00:01', '1969-07-20 20:17:40.000001', '1900-01-01 00:00:00.5', ' ', '  ', ' ', 'N', "
      "'\\x00'::bytea, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a13'",
      "6, TRUE, 7, 7, 7, 7, '0.1', '0.1', -0.5, -0.005, '1582-10-15', '10:00:00', '2000-01-01 00:00:00.000249', "
      "'1999-12-31 19:00:00', '\\.', 'N', 'abcde', '', '\\x'::bytea, NULL",
  };
  for (const char* row : rows)
    for (const char* table : {"awk", "awk_text"})
      a_->Execute(std::string("INSERT INTO ") + table + " VALUES (" + row + ", NULL, " + kUpd + ")");
  ReplNode a = Node(*a_, "01");
  ReplNode b = Node(*b_, "02");
  for (ReplNode* node : {&a, &b}) {
    node->Select("AWK");
    node->Select("AWK_TEXT");
  }
  auto stored = [&](const std::string& table) {
    return b_->Query(
        "SELECT k, bo::text, i2::text, i4::text, i8::text, o::text, encode(float8send(r), 'hex'), "
        "encode(float8send(d), 'hex'), n::text, n2::text, dt::text, tm::text, ts::text, "
        "encode(timestamptz_send(tz), 'hex'), md5(t), length(t), v, encode(bpcharsend(c), 'hex'), nm::text, "
        "encode(b, 'hex'), u::text, VOREPL_ID FROM " + table + " ORDER BY k");
  };
  ASSERT_EQ(a.Export(dir_.File("a.dat")), 0) << a.LastError();
  ASSERT_EQ(b.Import(dir_.File("a.dat")), 0) << b.LastError();
  EXPECT_EQ(b.inserted, 2 * static_cast<int>(std::size(rows)));
  EXPECT_EQ(stored("awk"), stored("awk_text"));
  EXPECT_EQ(b_->Scalar("SELECT string_agg(n2::text, ' ' ORDER BY k) FROM awk"),
            "-1234567890.13 0.00 1.01 9999999999.99 -0.01");
  EXPECT_EQ(b_->Scalar("SELECT COUNT(*) FROM awk a JOIN awk_text t USING (k) WHERE a.tz = t.tz"), "5");

  for (const char* table : {"awk", "awk_text"})
    a_->Execute(std::string("UPDATE ") + table +
                " SET i4 = i4 / 2, r = r / 3, n = -n, tz = tz + INTERVAL '1 hour', "
                "ts = ts + CASE k WHEN 2 THEN 1 ELSE -1 END * INTERVAL '1 microsecond', t = t || E'\\t', "
                "b = b || '\\x00'::bytea, VOREPL_UPD = '2024-03-01 11:00:00'");
  ASSERT_EQ(a.Export(dir_.File("a2.dat"), "2024-03-01 11:00:00"), 0) << a.LastError();
  ASSERT_EQ(b.Import(dir_.File("a2.dat")), 0) << b.LastError();
  EXPECT_EQ(b.updated, 2 * static_cast<int>(std::size(rows)));
  EXPECT_EQ(stored("awk"), stored("awk_text"));
  EXPECT_EQ(b_->Scalar("SELECT string_agg(what, ' ' ORDER BY what) FROM statements"),
            "awk INSERT awk UPDATE awk_text INSERT awk_text UPDATE");
}

// A batch holding a value without an exact binary form here goes wholly in
// the text format, as one statement, and stores what the text format
// stores: a float's infinity and a subnormal, an integer in a text with
// blanks, a timestamp into a date.
TEST_F(OleDbValuesTest, AValueWithoutAnExactBinaryFormKeepsTheTextCopyForItsBatch) {
  a_->Execute("CREATE TABLE odd (k INTEGER PRIMARY KEY, d DOUBLE PRECISION, s TEXT, ts TIMESTAMP, "
              "f DOUBLE PRECISION, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  b_->Execute("CREATE TABLE odd (k INTEGER PRIMARY KEY, d NUMERIC, s INTEGER, ts DATE, f DOUBLE PRECISION, "
              "VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  b_->Execute("CREATE TABLE statements (what TEXT)");
  b_->Execute("CREATE FUNCTION note() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN INSERT INTO statements VALUES (TG_OP); RETURN NULL; END $$");
  b_->Execute("CREATE TRIGGER noted AFTER INSERT OR UPDATE ON odd FOR EACH STATEMENT EXECUTE FUNCTION note()");
  a_->Execute(std::string("INSERT INTO odd SELECT g, g + 0.25, ' ' || g || ' ', '2024-03-01 23:59:59.5', ") +
              "g * 0.5, NULL, " + kUpd + " FROM generate_series(1, 300) g");
  a_->Execute("UPDATE odd SET d = 'Infinity', f = '4.9e-324' WHERE k = 150");
  a_->Execute("UPDATE odd SET d = '-1e300' WHERE k = 151");
  ReplNode a = Node(*a_, "01");
  ReplNode b = Node(*b_, "02");
  a.Select("ODD");
  b.Select("ODD");
  ASSERT_EQ(a.Export(dir_.File("a.dat")), 0) << a.LastError();
  ASSERT_EQ(b.Import(dir_.File("a.dat")), 0) << b.LastError();
  EXPECT_EQ(b.inserted, 300);
  EXPECT_EQ(b_->Scalar("SELECT string_agg(what, ' ') FROM statements"), "INSERT");
  EXPECT_EQ(b_->Scalar("SELECT COUNT(*) FROM odd WHERE s = k AND ts = '2024-03-01' AND "
                       "(k >= 150 OR (d = k + 0.25 AND f = k * 0.5))"),
            "300");
  EXPECT_EQ(b_->Scalar("SELECT d::text || ' ' || encode(float8send(f), 'hex') FROM odd WHERE k = 150"),
            "Infinity 0000000000000001");
  EXPECT_EQ(b_->Scalar("SELECT d = -1e300 FROM odd WHERE k = 151"), "1");
}

}  // namespace
}  // namespace kestrum
