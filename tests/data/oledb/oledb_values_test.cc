// The values of every PostgreSQL type that database type 2 carries: their
// bytes in the file, and the same values at the partner; the types and
// numbers it refuses, and an id that cannot be written.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/exchange_file_reader.h"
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

}  // namespace
}  // namespace kestrum
