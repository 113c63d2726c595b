// An export on SQLite reads the changed rows in pages, since the driver
// holds a query's whole result. What the pages must keep of the one query
// they replace: the file byte for byte, every row once across the page
// edges, the road through the table (an index of VOREPL_UPD, or the row
// address), and a read transaction that ends with the export.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/db_link_info.h"
#include "data/exchange_file_reader.h"
#include "data/exchange_file_writer.h"
#include "data/id_set.h"
#include "data/odbc/odbc_database.h"
#include "data/odbc/odbc_statement.h"
#include "data/odbc/sqlite_dialect.h"
#include "data/replication/repl_node.h"
#include "data/table_list.h"
#include "support/odbc_config.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::DbKind;
using test::DbRow;
using test::ReplNode;
using test::TestDatabase;

constexpr char kSince[] = "2024-01-01 00:00:00";
constexpr int kPage = static_cast<int>(SqliteDialect::kExportPageRows);

// Where the pages of narrow rows end, counted in rows from the first: the
// pages grow from one row to kPage.
std::vector<int> NarrowPageEdges(int upTo) {
  std::vector<int> edges;
  size_t page = SqliteDialect::kExportFirstPageRows;
  for (size_t end = page; end <= static_cast<size_t>(upTo); end += page) {
    edges.push_back(static_cast<int>(end));
    page = SqliteDialect::NextPageRows(page, page * 40);
  }
  return edges;
}

// The rows each page asked for, in the order run, from a driver's trace.
std::vector<int> PageLimits(const std::string& trace, std::streamoff from) {
  std::ifstream in(trace);
  in.seekg(from < 0 ? 0 : from);
  std::vector<int> limits;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("--", 0) == 0) continue;  // the driver's notes, not statements run
    if (line.find("EXPLAIN") != std::string::npos) continue;  // a plan asked for, not a page read
    const size_t at = line.rfind(" LIMIT ");
    if (at != std::string::npos) limits.push_back(std::atoi(line.c_str() + at + 7));
  }
  return limits;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SqliteExportPagesTest : public test::OneDatabase {
 protected:
  SqliteExportPagesTest() : OneDatabase(test::DbKind::kSqlite) {}


  // Fills `table` with `rows` rows from the select `values` over i = 1..rows.
  void Fill(const std::string& table, int rows, const std::string& values) {
    if (rows == 0) return;
    db().Execute("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
                 std::to_string(rows) + ") INSERT INTO " + table + " SELECT " + values + " FROM s");
  }

  // Exports `table` alone with a node of its own into `file`.
  void Export(const std::string& table, const std::string& file, const std::string& since = kSince) {
    ReplNode node(db(), "07", dir_.path());
    node.Select(UpperCaseName(table));
    ASSERT_EQ(node.Export(file, since), 0) << node.LastError();
  }

  // The file that the one query `SELECT columns FROM table WHERE VOREPL_UPD
  // >= since` writes, read through the driver as the export read it before
  // pages; header and deleted ids as in `exported`.
  std::string OneQueryFile(const std::string& table, const std::string& exported, const std::string& since = kSince) {
    Result<std::unique_ptr<ExchangeFileReader>> reader = ExchangeFileReader::Open(exported);
    EXPECT_TRUE(reader.ok()) << reader.status().message();
    if (!reader.ok()) return "";
    const ExchangeSection& section = (*reader)->sections().at(0);
    std::string list;
    for (const DbRow& row : db().Query("SELECT name FROM pragma_table_info('" + table + "')"))
      list += (list.empty() ? "\"" : ", \"") + *row[0] + "\"";
    COdbcDatabase database;
    EXPECT_EQ(database.Connect(db().dsn().c_str(), "", ""), 1) << database.ConnectError();
    COdbcStatement query;
    query.Attach(&database, true);
    query.Prepare("SELECT " + list + " FROM \"" + table + "\" WHERE \"VOREPL_UPD\" >= ?",
                  COdbcStatement::kDriverDefault);
    query.BindParameter(0, SQL_CHAR, since.data(), static_cast<int>(since.size()), 0, SQL_PARAM_INPUT);
    query.Execute();
    query.Fetch(true);
    std::vector<ExchangeColumn> columns;
    const int count = query.IsEnd() ? 0 : query.GetColumnCount();
    for (int c = 0; c < count; ++c) {
      std::string name;
      query.DescribeColumn(c, &name);
      columns.push_back({UpperCaseName(name), query.GetColumnType(c)});
    }
    const std::string path = exported + ".one";
    std::unique_ptr<ExchangeFileWriter> writer = std::move(*ExchangeFileWriter::Create(path));
    CIdSet deleted;
    for (int32_t id : section.DeletedIds()) deleted.Add(id);
    EXPECT_TRUE(writer->WriteHeader((*reader)->database_id(), (*reader)->sequence()).ok());
    EXPECT_TRUE(writer->BeginSection(section.name(), columns, section.since_time()).ok());
    EXPECT_TRUE(writer->WriteDeletedIds(deleted).ok());
    for (; count > 0 && !query.IsEnd(); query.Fetch(true)) {
      for (int c = 0; c < count; ++c) {
        const char* value = query.GetValue(c);
        const Status st =
            value ? writer->WriteValue(std::string_view(value, query.GetLength(c))) : writer->WriteNull();
        EXPECT_TRUE(st.ok()) << st.message();
      }
    }
    EXPECT_TRUE(writer->EndSection().ok());
    EXPECT_TRUE(writer->Close().ok());
    return ReadBytes(path);
  }

  // Expects the export of `table` to write what the one query wrote.
  void ExpectFileOfOneQuery(const std::string& table, const std::string& since = kSince) {
    const std::string file = dir_.File(table + std::to_string(++files_) + ".dat");
    ASSERT_NO_FATAL_FAILURE(Export(table, file, since));
    const std::string paged = ReadBytes(file);
    const std::string one = OneQueryFile(table, file, since);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(paged == one) << "the paged export wrote " << paged.size() << " bytes, the one query " << one.size();
  }

  // A data source of the test database whose driver traces each statement
  // it runs into `trace`.
  std::string TracedSource(const std::string& trace) {
    const std::string file = *db().Scalar("SELECT file FROM pragma_database_list WHERE name = 'main'");
    return test::OdbcConfig::Get().AddTracedSqliteSource(file, trace);
  }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
  int files_ = 0;
};

// Stamps repeat and run against the row order, so that the order of
// (VOREPL_UPD, row address) and the row address's own order differ; every
// 13th row is unstamped and never sent.
constexpr char kRowValues[] =
    "i, 'name ' || i, i * 100 + 7, CASE WHEN i % 13 = 0 THEN NULL "
    "ELSE printf('2024-03-01 10:%02d:00', (i * 7919) % 60) END";

TEST_F(SqliteExportPagesTest, EveryKindOfTableGetsTheFileOfTheOneQuery) {
  struct Case {
    const char* table;
    const char* definition;  // after the name
    const char* index;       // after "CREATE INDEX x ON table"; may be empty
    int rows;
    const char* values;  // over i
  };
  const Case cases[] = {
      {"plain", "(k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "", 2 * kPage + 17,
       kRowValues},
      {"indexed", "(k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "(VOREPL_UPD)",
       2 * kPage + 17, kRowValues},
      // An index of the stamp and more, and rows in the order of a text key.
      {"text_key", "(k TEXT PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "(VOREPL_UPD, k)",
       kPage + 3, "printf('%06d', (i * 7919) % 100000), 'n', i, '2024-03-01 10:00:00'"},
      // Every row stamped alike: the pages continue within one stamp.
      {"one_stamp", "(k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "(VOREPL_UPD)",
       2 * kPage + 1, "i, 'n', i * 100 + 7, '2024-06-01 00:00:00'"},
      // Indexes leading with the stamp that pages could not follow without
      // a sort: the one query stays, and reads through them.
      {"descending", "(k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)",
       "(VOREPL_UPD DESC)", kPage + 1, kRowValues},
      {"without_rowid", "(k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "(VOREPL_UPD)", kPage + 1, kRowValues},
      // Columns that take the row address's names: the pages use another,
      // and with all three taken the one query stays.
      {"named_rowid", "(rowid TEXT, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "(VOREPL_UPD)", kPage + 1,
       "'r' || (i % 7), 'n', i, '2024-03-01 10:00:00'"},
      {"named_two", "(_rowid_ TEXT, rowid INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "", kPage + 1,
       "'r' || (i % 7), 5, i, printf('2024-03-01 10:%02d:00', i % 60)"},
      {"named_all", "(rowid TEXT, _rowid_ INTEGER, oid TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "",
       kPage + 1, "'r', 5, 'o', i, printf('2024-03-01 10:%02d:00', i % 60)"},
      // Stamps of other types than text: numbers sort before every text and
      // never reach the since-time; REAL keeps texts that are no number.
      {"real_stamp", "(k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD REAL)", "(VOREPL_UPD)",
       2 * kPage + 1,
       "i, 'n', i, CASE i % 3 WHEN 0 THEN 20240301.5 WHEN 1 THEN '2024-03-01 10:00:00' ELSE "
       "printf('2024-03-01 1%d:00:00', i % 10) END"},
      {"integer_stamp", "(k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD INTEGER)",
       "(VOREPL_UPD)", 2 * kPage + 1, "i, 'n', i, CASE WHEN i % 2 = 0 THEN 20240301 ELSE '2024-03-01 10:00:00' END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    db().Execute(std::string("CREATE TABLE ") + c.table + " " + c.definition);
    if (*c.index) db().Execute(std::string("CREATE INDEX ") + c.table + "_upd ON " + c.table + " " + c.index);
    Fill(c.table, c.rows, c.values);
    ExpectFileOfOneQuery(c.table);
  }
  // A send of the rows changed since a later time, which the index finds.
  ExpectFileOfOneQuery("indexed", "2024-03-01 10:30:00");
  ExpectFileOfOneQuery("plain", "2024-03-01 10:30:00");
}

// Around the pages' edges, while they grow and once they are full, by
// either road and with every row sharing one stamp: every row is written
// once, none skipped.
TEST_F(SqliteExportPagesTest, PageEdgesNeitherSkipNorRepeatARow) {
  const std::vector<int> edges = NarrowPageEdges(2 * kPage);
  ASSERT_GE(edges.size(), 3u);
  const int growing = edges[1], full = edges[edges.size() - 2], last = edges.back();
  ASSERT_EQ(last - full, kPage);
  const int counts[] = {0, 1, 2, growing, growing + 1, full - 1, full, full + 1, last};
  struct Road {
    const char* name;
    const char* index;
    const char* values;
    const char* options = "";  // after the columns
  };
  const Road roads[] = {
      {"by_row", "", kRowValues},
      {"by_stamp", "(VOREPL_UPD)", kRowValues},
      {"one_stamp", "(VOREPL_UPD)", "i, 'n', i * 100 + 7, '2024-06-01 00:00:00'"},
      {"by_key", "", kRowValues, " WITHOUT ROWID"},
      {"by_stamp_key", "(VOREPL_UPD)", kRowValues, " WITHOUT ROWID"},
  };
  for (const Road& road : roads) {
    for (int rows : counts) {
      const std::string table = std::string(road.name) + "_" + std::to_string(rows);
      SCOPED_TRACE(table);
      db().Execute("CREATE TABLE " + table +
                   " (k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)" + road.options);
      if (*road.index) db().Execute("CREATE INDEX " + table + "_upd ON " + table + " " + road.index);
      Fill(table, rows, road.values);
      const std::string file = dir_.File(table + ".dat");
      ASSERT_NO_FATAL_FAILURE(Export(table, file));
      Result<std::unique_ptr<ExchangeFileReader>> reader = ExchangeFileReader::Open(file);
      ASSERT_TRUE(reader.ok()) << reader.status().message();
      const ExchangeSection& section = (*reader)->sections().at(0);
      std::set<std::string> keys;
      int64_t read = 0;
      ExchangeRowCursor cursor = section.Rows();
      for (std::vector<ExchangeValue> row; cursor.Next(&row); ++read) keys.emplace(*row.at(0));
      const int64_t stamped =
          std::stoll(*db().Scalar("SELECT COUNT(*) FROM " + table + " WHERE VOREPL_UPD IS NOT NULL"));
      EXPECT_EQ(read, stamped);
      EXPECT_EQ(static_cast<int64_t>(keys.size()), stamped) << "a row came twice";
      EXPECT_EQ(section.columns().size(), rows == 0 ? 0u : 4u);
      if (rows > 0) ExpectFileOfOneQuery(table);
    }
  }
}

// The pages read the table as intended, as SQLite plans them on the
// driver's connection: through the index of VOREPL_UPD, each later page
// from its row on, with no sort of the rows; or in the row address's
// order, never through an index that would need one.
TEST_F(SqliteExportPagesTest, PagesSeekTheStampIndexOrTheRowAddressAndNeverSort) {
  db().Execute("CREATE TABLE t (k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  db().Execute("CREATE INDEX t_upd ON t (VOREPL_UPD)");
  db().Execute("CREATE TABLE u (k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  db().Execute("CREATE INDEX u_id ON u (VOREPL_ID)");
  const std::vector<std::string> columns = {"\"k\"", "\"name\"", "\"VOREPL_ID\"", "\"VOREPL_UPD\""};
  auto plan = [&](const char* table, SqliteDialect::ExportPaging paging, bool first) {
    std::string sql = SqliteDialect::ChangedRowsPage(std::string("\"") + table + "\"", columns, "_ROWID_",
                                                     "\"VOREPL_UPD\"", 4, paging, first, 5000);
    // The driver is given no parameters here: literals stand in for them.
    for (size_t at; (at = sql.find('?')) != std::string::npos;) sql.replace(at, 1, "1");
    std::string text;
    for (const DbRow& row : db().Query("EXPLAIN QUERY PLAN " + sql)) text += *row.back() + "\n";
    return text;
  };
  using Paging = SqliteDialect::ExportPaging;
  const std::string first = plan("t", Paging::kByUpdate, true);
  EXPECT_NE(first.find("SEARCH t USING INDEX t_upd (VOREPL_UPD>?)"), std::string::npos) << first;
  const std::string next = plan("t", Paging::kByUpdate, false);
  EXPECT_NE(next.find("SEARCH t USING INDEX t_upd (VOREPL_UPD=? AND rowid>?)"), std::string::npos) << next;
  EXPECT_NE(next.find("SEARCH t USING INDEX t_upd (VOREPL_UPD>?)"), std::string::npos) << next;
  for (const std::string& p : {first, next}) {
    EXPECT_EQ(p.find("TEMP B-TREE"), std::string::npos) << p;
    EXPECT_EQ(p.find("SCAN t"), std::string::npos) << p;
  }
  for (const char* table : {"t", "u"}) {
    for (bool firstPage : {true, false}) {
      const std::string p = plan(table, Paging::kByRowAddress, firstPage);
      EXPECT_EQ(p.find("TEMP B-TREE"), std::string::npos) << p;
      EXPECT_EQ(p.find("USING INDEX"), std::string::npos) << p;
      if (!firstPage) {
        EXPECT_NE(p.find("(rowid>?)"), std::string::npos) << p;
      }
    }
  }
}

// The pages see the table in one read transaction begun for the export,
// which ends with it: after the last page, and when writing the file fails
// within a later one. Seen in the driver's trace of the connection.
TEST_F(SqliteExportPagesTest, ThePagesReadInOneTransactionThatEndsWithTheExport) {
  const std::string trace = dir_.File("trace.log");
  const std::string traced = TracedSource(trace);
  db().Execute("CREATE TABLE t (k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  Fill("t", 2 * kPage + 1, "i, printf('%.200c', 'n'), i * 100 + 7, '2024-03-01 10:00:00'");
  struct Case {
    const char* what;
    // The most bytes a file of the process may hold: the exchange file
    // then fails within the last full page (kPage rows take 1.1 MB).
    rlim_t fileLimit;
    const char* end;
  };
  const Case cases[] = {
      {"written", RLIM_INFINITY, "COMMIT"},
      {"failing", 1500 * 1024, "ROLLBACK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::streamoff seen = std::ifstream(trace, std::ios::ate).tellg();
    ReplNode node(0, CDBLinkInfo(traced, "", ""), "07", dir_.path());
    node.Select("T");
    {
      struct rlimit old {};
      getrlimit(RLIMIT_FSIZE, &old);
      struct rlimit limit = old;
      limit.rlim_cur = std::min(c.fileLimit, old.rlim_max);
      void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
      setrlimit(RLIMIT_FSIZE, &limit);
      const int r = node.Export(dir_.File("x.dat"), kSince);
      setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, handler);
      EXPECT_EQ(r != 0, c.fileLimit != RLIM_INFINITY) << node.LastError();
    }
    std::ifstream in(trace);
    in.seekg(seen < 0 ? 0 : seen);
    std::vector<std::string> steps;  // BEGIN, a page, COMMIT or ROLLBACK
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("--", 0) == 0) continue;  // the driver's notes, not statements run
      if (line.find("BEGIN") != std::string::npos) steps.push_back("BEGIN");
      if (line.find("COMMIT") != std::string::npos) steps.push_back("COMMIT");
      if (line.find("ROLLBACK") != std::string::npos) steps.push_back("ROLLBACK");
      if (line.find(" LIMIT ") != std::string::npos) steps.push_back("page");
    }
    // What came before the export's transaction (ids given, each batch in
    // a transaction of its own) is not the pages' concern.
    const auto firstPage = std::find(steps.begin(), steps.end(), "page");
    ASSERT_NE(firstPage, steps.end());
    ASSERT_NE(firstPage, steps.begin());
    std::vector<std::string> expected = {"BEGIN"};
    const size_t pages = std::count(firstPage, steps.end(), "page");
    EXPECT_GE(pages, 2u);
    expected.insert(expected.end(), pages, "page");
    expected.push_back(c.end);
    EXPECT_EQ(std::vector<std::string>(firstPage - 1, steps.end()), expected);
  }
}

// The rows of a page come in blocks of bound buffers sized by each
// column's declared size, which SQLite does not hold its values to: a value
// longer than its buffer sends its page to be read again value by value,
// from the row it was in on, and never cuts it. A NULL and an empty value
// stay apart in a block. By every road: pages of either order, and the one
// query; blocks of a whole page (narrow rows) or of part of one (wide
// rows, so that rows of the page were written before the long value).
TEST_F(SqliteExportPagesTest, ValuesLongerThanTheirBufferAndEmptyOnesComeWhole) {
  // Long values in a column declared 4 characters wide: one in the middle
  // of a page while the pages grow, one once they are full, read by value.
  auto shortColumn = [](const char* longAt) {
    return std::string("CASE WHEN i IN (") + longAt + ") THEN printf('%.5000c', 'x') || char(233) || i " +
           "WHEN i % 5 = 0 THEN NULL WHEN i % 5 = 1 THEN '' ELSE 'v' || i END";
  };
  const std::string longValues = shortColumn("400, 7000");
  const std::string rest = ", i * 100 + 7, printf('2024-03-01 10:%02d:00', (i * 7919) % 60)";
  // Wide declared columns: a block of them holds a few hundred rows.
  const std::string wide = "a TEXT, b TEXT, c TEXT, d TEXT, e TEXT, f TEXT, g TEXT, h TEXT, ";
  const std::string wideValues = "'a', NULL, '', 'd' || i, x'', NULL, 'g', zeroblob(0), ";
  struct Case {
    const char* table;
    std::string definition;  // after the name
    const char* index;       // after "CREATE INDEX x ON table"; may be empty
    std::string values;      // over i
  };
  const Case cases[] = {
      {"narrow_by_row", "(k INTEGER PRIMARY KEY, s VARCHAR(4), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "",
       "i, " + longValues + rest},
      // The first row's value long: the first page, of one row.
      {"first_row_long", "(k INTEGER PRIMARY KEY, s VARCHAR(4), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "",
       "i, " + shortColumn("1") + rest},
      {"narrow_by_stamp", "(k INTEGER PRIMARY KEY, s VARCHAR(4), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)",
       "(VOREPL_UPD)", "i, " + longValues + rest},
      {"wide_by_row",
       "(k INTEGER PRIMARY KEY, " + wide + "s VARCHAR(4), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "",
       "i, " + wideValues + longValues + rest},
      {"wide_by_stamp",
       "(k INTEGER PRIMARY KEY, " + wide + "s VARCHAR(4), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)",
       "(VOREPL_UPD)", "i, " + wideValues + longValues + rest},
      {"wide_by_key",
       "(k INTEGER PRIMARY KEY, " + wide + "s VARCHAR(4), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "", "i, " + wideValues + longValues + rest},
      // A key running backwards keeps the one query.
      {"wide_one_query",
       "(k INTEGER, " + wide + "s VARCHAR(4), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP, PRIMARY KEY (k DESC)) "
       "WITHOUT ROWID",
       "", "i, " + wideValues + longValues + rest},
      // The key itself longer than its buffer: a page ends on a key read
      // value by value.
      {"long_key", "(k VARCHAR(4) PRIMARY KEY, s VARCHAR(4), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "", "printf('%.300c', 'k') || printf('%06d', i), " + longValues + rest},
      // Blobs in a column declared short, with empty ones and NULLs.
      {"short_blob", "(k INTEGER PRIMARY KEY, s VARBINARY(4), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)", "",
       "i, CASE WHEN i = 400 THEN randomblob(3000) WHEN i % 3 = 0 THEN NULL WHEN i % 3 = 1 THEN x'' "
       "ELSE x'00ff' END" +
           rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    db().Execute(std::string("CREATE TABLE ") + c.table + " " + c.definition);
    if (*c.index) db().Execute(std::string("CREATE INDEX ") + c.table + "_upd ON " + c.table + " " + c.index);
    Fill(c.table, 2 * kPage + 1, c.values);
    ExpectFileOfOneQuery(c.table);
  }
}

// A WITHOUT ROWID table has no row address: its pages continue after the
// last row's primary key, in key order or, where an index of VOREPL_UPD
// serves, in (VOREPL_UPD, key) order, where SQLite seeks them and the
// values read back bind again as they are stored. Any other key keeps the
// one query. Either way the file is the one query's.
TEST_F(SqliteExportPagesTest, WithoutRowidTablesArePagedByTheirKeyWhereTheKeyIsExact) {
  const std::string trace = dir_.File("by_key.log");
  const std::string traced = TracedSource(trace);
  const std::string stamp = "printf('2024-03-01 10:%02d:00', (i * 7919) % 60)";
  struct Case {
    const char* table;
    const char* definition;  // after the name
    std::string values;      // over i
    bool paged;
    const char* index = "";  // after "CREATE INDEX x ON table"
  };
  const Case cases[] = {
      {"int_key", "(k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "(i * 7919) % 100003 - 50000, 'n' || i, i, " + stamp, true},
      // Two columns, the first repeating across the page edges, the second
      // texts of every width and script.
      {"two_columns",
       "(a INTEGER, b TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP, PRIMARY KEY (a, b)) WITHOUT ROWID",
       "i % 7, CASE i % 3 WHEN 0 THEN 'é' || i WHEN 1 THEN '' || i ELSE '日本' || printf('%.*c', i % 50, 'z') || i END, "
       "i, " +
           stamp,
       true},
      // Compared and ordered without case, as the key is.
      {"nocase_key",
       "(k TEXT COLLATE NOCASE PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "CASE WHEN i % 2 = 0 THEN 'Row' || i ELSE 'row' || i END, i, " + stamp, true},
      {"quoted_name", "(\"my key\" INTEGER PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "i, i, " + stamp, true},
      // Integers in a column of no affinity.
      {"untyped_integers", "(k PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "i * 3, i, " + stamp, true},
      // The key's collation is not the column's: SQLite would sort every page.
      {"key_collation",
       "(k TEXT COLLATE NOCASE, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP, PRIMARY KEY (k COLLATE BINARY)) "
       "WITHOUT ROWID",
       "CASE WHEN i % 2 = 0 THEN 'Row' || i ELSE 'row' || (i - 1) END, i, " + stamp, false},
      {"descending", "(k INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP, PRIMARY KEY (k DESC)) WITHOUT ROWID",
       "i, i, " + stamp, false},
      // Values that the text the driver reads would not bind again as they
      // are: integers among texts, reals, a zero byte, blobs.
      {"mixed_types", "(k PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "CASE WHEN i % 2 = 0 THEN i ELSE 'k' || i END, i, " + stamp, false},
      {"real_key", "(k REAL PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "i + 0.5, i, " + stamp, false},
      {"zero_byte", "(k TEXT PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "CASE WHEN i = 3 THEN CAST(x'61006201' AS TEXT) ELSE 'k' || i END, i, " + stamp, false},
      {"blob_key", "(k BLOB PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "CAST('k' || i AS BLOB), i, " + stamp, false},
      // In the order of an index of VOREPL_UPD: stamps that repeat across
      // the page edges, one stamp for every row, times of other types.
      {"stamp_int_key", "(k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "(i * 7919) % 100003 - 50000, 'n' || i, i, " + stamp, true, "(VOREPL_UPD)"},
      {"stamp_two_columns",
       "(a INTEGER, b TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP, PRIMARY KEY (a, b)) WITHOUT ROWID",
       "i % 7, 'é' || i, i, " + stamp, true, "(VOREPL_UPD)"},
      {"stamp_one", "(k TEXT PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "printf('%06d', (i * 7919) % 100000), i, '2024-06-01 00:00:00'", true, "(VOREPL_UPD)"},
      {"stamp_types", "(k INTEGER PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD) WITHOUT ROWID",
       "i, i, CASE i % 3 WHEN 0 THEN 20240301.5 WHEN 1 THEN '2024-03-01 10:00:00' ELSE " + stamp + " END", true,
       "(VOREPL_UPD)"},
      {"stamp_key_collation",
       "(k TEXT COLLATE NOCASE, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP, PRIMARY KEY (k COLLATE BINARY)) "
       "WITHOUT ROWID",
       "CASE WHEN i % 2 = 0 THEN 'Row' || i ELSE 'row' || (i - 1) END, i, '2024-06-01 00:00:00'", false,
       "(VOREPL_UPD)"},
      {"stamp_mixed_types", "(k PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
       "CASE WHEN i % 2 = 0 THEN i ELSE 'k' || i END, i, " + stamp, false, "(VOREPL_UPD)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    db().Execute(std::string("CREATE TABLE ") + c.table + " " + c.definition);
    if (*c.index) db().Execute(std::string("CREATE INDEX ") + c.table + "_upd ON " + c.table + " " + c.index);
    Fill(c.table, 2 * kPage + 3, c.values);
    const std::streamoff seen = std::ifstream(trace, std::ios::ate).tellg();
    {
      ReplNode node(0, CDBLinkInfo(traced, "", ""), "07", dir_.path());
      node.Select(UpperCaseName(c.table));
      ASSERT_EQ(node.Export(dir_.File(std::string(c.table) + ".traced"), kSince), 0) << node.LastError();
    }
    const std::vector<int> pages = PageLimits(trace, seen);
    if (c.paged)
      EXPECT_GT(pages.size(), 2u) << "read in " << pages.size() << " pages";
    else
      EXPECT_TRUE(pages.empty()) << "read in " << pages.size() << " pages";
    ExpectFileOfOneQuery(c.table);
  }
}

// Wide rows come in pages of kExportPageBytes, not of kPage rows: the
// driver holds a page whole, and 5000 rows of 1 MiB would be 5 GiB.
TEST_F(SqliteExportPagesTest, PagesOfWideRowsHoldAboutTheirBytesNotTheirRows) {
  const std::string trace = dir_.File("wide.log");
  const std::string traced = TracedSource(trace);
  // Enough rows for a third page, which unbounded growth would ask 64 rows
  // of.
  constexpr int kWide = 512 << 10;
  constexpr int kRows = 20;
  db().Execute("CREATE TABLE wide (k INTEGER PRIMARY KEY, doc BLOB, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  Fill("wide", kRows, "i, randomblob(" + std::to_string(kWide) + "), i * 100 + 7, '2024-03-01 10:00:00'");
  const std::streamoff seen = std::ifstream(trace, std::ios::ate).tellg();
  ReplNode node(0, CDBLinkInfo(traced, "", ""), "07", dir_.path());
  node.Select("WIDE");
  ASSERT_EQ(node.Export(dir_.File("wide.dat"), kSince), 0) << node.LastError();
  const std::vector<int> limits = PageLimits(trace, seen);
  ASSERT_FALSE(limits.empty());
  int asked = 0;
  for (int rows : limits) {
    EXPECT_LE(static_cast<size_t>(rows) * kWide, SqliteDialect::kExportPageBytes) << rows << " rows in a page";
    asked += rows;
  }
  EXPECT_GE(asked, kRows);
  ExpectFileOfOneQuery("wide");
}

}  // namespace
}  // namespace kestrum
