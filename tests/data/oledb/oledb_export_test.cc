// The changed rows of a type-2 table are read as a copy: each value must
// reach the file exactly as a query's text result of it would have put it
// there, whatever it holds.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/exchange_file_reader.h"
#include "data/oledb/init_string.h"
#include "data/oledb/oledb_copy_out.h"
#include "data/oledb/oledb_session.h"
#include "data/oledb/oledb_types.h"
#include "data/replication/repl_node.h"
#include "support/scoped_registry.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::ReplNode;
using test::TestDatabase;

// Values whose text means something to the copy format or to the layout:
// NULL against empty, escapes and control bytes, every byte value, long
// texts, UTF-8, numbers at their edges, times with fractions, of old
// years, before Christ and infinite.
constexpr char kAwkwardTable[] =
    "CREATE TABLE odd (k INTEGER PRIMARY KEY, t TEXT, c CHAR(4), b BYTEA, n NUMERIC, r REAL, d DOUBLE PRECISION, "
    "m MONEY, ts TIMESTAMP, tz TIMESTAMPTZ, dt DATE, tm TIME, f BOOLEAN, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)";
// Rows 1 to 6 carry only values that a file can hold; rows 7 on, values
// that the layout refuses (BC, infinite, NaN), which both roads must read alike.
const char* const kAwkwardRows[] = {
    "(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 101, '2024-03-01 10:00:00')",
    "(2, '', '', ''::bytea, 0, 0, -0, 0, '2024-02-29 23:59:59.999999', '2024-07-01 12:00:00.5+02', '0001-01-01', "
    "'00:00:00', FALSE, 201, '2024-03-01 10:00:00')",
    "(3, E'\\\\N', E'\\\\.', E'\\\\x5c4e'::bytea, -12345678901234567890.123456789, 3.4028235e38, 2.2250738585072014e-308, "
    "'-922337203685477.58', '0005-01-02 03:04:05.000001', '1900-01-01 00:00:00+00', '9999-12-31', '23:59:59.999999', "
    "TRUE, 301, '2024-03-01 10:00:00')",
    "(4, E'tab\\there\\nline\\rcr\\\\back\\bbs\\fff\\x0bvt\\x01one\\x7fdel', E'a\\tb', "
    "(SELECT string_agg(set_byte('\\x00'::bytea, 0, i), ''::bytea ORDER BY i) FROM generate_series(0, 255) i), "
    "0.000000000000000000000000000001, -1.5e-45, 1e308, '0.01', '1999-12-31 23:59:59', "
    "'2000-01-01 00:00:00-12', '2024-01-01', '12:00:00', TRUE, 401, '2024-03-01 10:00:00')",
    "(5, 'Grüße, 日本語, emoji 😀 and \"quotes\" {a,b} ''x''', 'Ä', '\\x0a0d09'::bytea, "
    "99999999999999999999999999999999999999, 1.17549435e-38, -1.7976931348623157e308, '-0.01', "
    "'2024-03-01 10:00:00', '2024-03-01 10:00:00', '1999-01-08', '00:00:01', FALSE, 501, '2024-03-01 10:00:00')",
    "(6, repeat(E'long\\\\\\t', 40000), 'ends', decode(repeat('5c', 3), 'hex'), 1, 1, 1, 1, '1970-01-01', "
    "'1970-01-01 00:00:00+00', '1970-01-01', '01:02:03', TRUE, 601, '2024-03-01 10:00:00')",
    "(7, 'x', 'x', NULL, 'NaN', 'Infinity', '-Infinity', NULL, '0044-03-15 12:00:00 BC', 'infinity', '-infinity', "
    "NULL, NULL, 701, '2024-03-01 10:00:00')",
    "(8, 'x', 'x', NULL, NULL, 'NaN', 'NaN', NULL, 'infinity', '-infinity', '4713-01-01 BC', NULL, NULL, 801, "
    "'2024-03-01 10:00:00')",
};
constexpr int kCarriedRows = 6;
constexpr char kColumns[] = "k, t, c, b, n, r, d, m::numeric, ts, tz, dt, tm, f, VOREPL_ID, VOREPL_UPD";
constexpr int kColumnCount = 15;

class OleDbExportTest : public test::OneDatabase {
 protected:
  OleDbExportTest() : OneDatabase(test::DbKind::kPostgres) {}

  void SetUp() override {
    OneDatabase::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db().Execute(kAwkwardTable);
    for (const char* row : kAwkwardRows) db().Execute(std::string("INSERT INTO odd VALUES ") + row);
    Result<OleDbInitString> init = OleDbInitString::Parse(test::OleDbInitStringOf(db()));
    ASSERT_TRUE(init.ok()) << init.status().message();
    Status opened = session_.Open(*init, "");
    ASSERT_TRUE(opened.ok()) << opened.message();
  }

  // The rows of `where` as a query's text result holds them: the road the
  // export took before.
  std::vector<std::vector<std::optional<std::string>>> ByQuery(const std::string& where) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    Result<PgResult> result = session_.Run(std::string("SELECT ") + kColumns + " FROM odd " + where);
    EXPECT_TRUE(result.ok()) << result.status().message();
    if (!result.ok()) return rows;
    const PGresult* r = result->get();
    for (int i = 0; i < PQntuples(r); ++i) {
      auto& out = rows.emplace_back();
      for (int c = 0; c < kColumnCount; ++c)
        out.push_back(PQgetisnull(r, i, c) ? std::nullopt
                                           : std::optional<std::string>(std::string(
                                                 PQgetvalue(r, i, c), static_cast<size_t>(PQgetlength(r, i, c)))));
    }
    return rows;
  }

  std::vector<std::vector<std::optional<std::string>>> ByCopy(const std::string& where) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    OleDbCopyOut copy;
    Status opened =
        copy.Open(session_, std::string("COPY (SELECT ") + kColumns + " FROM odd " + where + ") TO STDOUT",
                  kColumnCount);
    EXPECT_TRUE(opened.ok()) << opened.message();
    for (;;) {
      Result<bool> row = copy.Next();
      EXPECT_TRUE(row.ok()) << row.status().message();
      if (!row.ok() || !*row) break;
      auto& out = rows.emplace_back();
      for (int c = 0; c < kColumnCount; ++c)
        out.push_back(copy.IsNull(c) ? std::nullopt : std::optional<std::string>(copy.Value(c)));
    }
    return rows;
  }

  OleDbSession session_;
  test::ScopedRegistry registry_;
  test::TempDir dir_;
};

TEST_F(OleDbExportTest, ACopyReadsEveryValueAsAQueryReadsIt) {
  const auto byQuery = ByQuery("ORDER BY k");
  const auto byCopy = ByCopy("ORDER BY k");
  ASSERT_EQ(byQuery.size(), std::size(kAwkwardRows));
  ASSERT_EQ(byCopy.size(), byQuery.size());
  for (size_t r = 0; r < byQuery.size(); ++r) {
    for (int c = 0; c < kColumnCount; ++c) {
      SCOPED_TRACE("row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1));
      EXPECT_EQ(byCopy[r][c].has_value(), byQuery[r][c].has_value());
      if (byCopy[r][c] && byQuery[r][c]) {
        EXPECT_TRUE(*byCopy[r][c] == *byQuery[r][c]) << *byCopy[r][c];
      }
    }
  }
}

// The file's values are the layout of each value's text as a query reads
// it, row by row in the order the export wrote them.
TEST_F(OleDbExportTest, TheFileHoldsTheLayoutOfWhatAQueryReads) {
  db().Execute("DELETE FROM odd WHERE k > " + std::to_string(kCarriedRows));
  ReplNode node(2, CDBLinkInfo(test::OleDbInitStringOf(db()), "", ""), "01", dir_.path());
  node.Select("ODD");
  ASSERT_EQ(node.Export(dir_.File("x.dat")), 0) << node.LastError();
  auto file = ExchangeFileReader::Open(dir_.File("x.dat"));
  ASSERT_TRUE(file.ok()) << file.status().message();
  const ExchangeSection* section = (*file)->FindSection("ODD");
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->columns().size(), static_cast<size_t>(kColumnCount));
  const auto byQuery = ByQuery("");
  ASSERT_EQ(byQuery.size(), static_cast<size_t>(kCarriedRows));
  ExchangeRowCursor rows = section->Rows();
  std::vector<ExchangeValue> row;
  for (const auto& expected : byQuery) {
    ASSERT_TRUE(rows.Next(&row));
    SCOPED_TRACE("k " + expected[0].value_or("NULL"));
    for (int c = 0; c < kColumnCount; ++c) {
      SCOPED_TRACE(section->columns()[c].name);
      ASSERT_EQ(row[c].has_value(), expected[c].has_value());
      if (!expected[c]) continue;
      std::string bytes;
      ASSERT_TRUE(EncodeOleDbValue(section->columns()[c].type, *expected[c], &bytes).ok());
      EXPECT_TRUE(*row[c] == bytes);
    }
  }
  EXPECT_FALSE(rows.Next(&row));
}

// A copy left before its end is stopped, and the session serves the next
// statement; a copy the server refuses says why.
TEST_F(OleDbExportTest, ACopyLeftEarlyFreesTheSessionAndARefusedOneSaysWhy) {
  db().Execute("INSERT INTO odd (k, t) SELECT i, repeat('x', 1000) FROM generate_series(100, 20000) i");
  {
    OleDbCopyOut copy;
    ASSERT_TRUE(copy.Open(session_, std::string("COPY (SELECT ") + kColumns + " FROM odd) TO STDOUT", kColumnCount)
                    .ok());
    Result<bool> row = copy.Next();
    ASSERT_TRUE(row.ok() && *row);
  }
  Result<PgResult> after = session_.Run("SELECT COUNT(*) FROM odd");
  ASSERT_TRUE(after.ok()) << after.status().message();
  EXPECT_STREQ(PQgetvalue(after->get(), 0, 0), "19909");

  OleDbCopyOut copy;
  Status refused = copy.Open(session_, "COPY (SELECT nothing FROM odd) TO STDOUT", 1);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.message().find("nothing"), std::string::npos) << refused.message();
  // A row of another width than expected is refused, not read past its end.
  ASSERT_TRUE(copy.Open(session_, "COPY (SELECT k, t FROM odd) TO STDOUT", 3).ok());
  Result<bool> row = copy.Next();
  EXPECT_FALSE(row.ok());
  EXPECT_TRUE(session_.Run("SELECT 1").ok());
}

}  // namespace
}  // namespace kestrum
