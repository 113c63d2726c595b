// The binary copy format against the server itself: every value the writer
// takes must be stored exactly as the copy text format stores its text, and
// a text it cannot put exactly is refused, its buffer left as it was.
#include "data/oledb/oledb_copy_binary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/oledb/init_string.h"
#include "data/oledb/oledb_copy_text.h"
#include "data/oledb/oledb_session.h"
#include "support/services.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::TestDatabase;

// Fixture for comparing the two copy formats. It holds one session on a Postgres test database,
// through which a test creates tables, streams copy data in and reads the stored values back in
// the server's binary form.
class OleDbCopyBinaryTest : public test::OneDatabase {
 protected:
  OleDbCopyBinaryTest() : OneDatabase(test::DbKind::kPostgres) {}

  void SetUp() override {
    OneDatabase::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // asked for here. Otherwise the lines below would go on to use a database that may not be
    // there.
    if (IsSkipped() || HasFatalFailure()) return;
    Result<OleDbInitString> init = OleDbInitString::Parse(test::OleDbInitStringOf(db()));
    ASSERT_TRUE(init.ok()) << init.status().message();
    ASSERT_TRUE(session_.Open(*init, "").ok()) << session_.ErrorText();
  }

  void Run(const std::string& sql) {
    // ASSERT_TRUE leaves only this helper: a failed statement is recorded as a fatal failure, but
    // the calling test goes on with its next line.
    Result<PgResult> r = session_.Run(sql);
    ASSERT_TRUE(r.ok()) << sql << ": " << r.status().message();
  }

  // The rows of `table` as the server sends them: every value in its binary
  // form, so that no difference hides behind a text.
  std::vector<std::string> Stored(const std::string& table) {
    std::vector<std::string> out;
    // The closing 1 asks libpq for binary results. ORDER BY k matters because only v is kept
    // below, so two tables can be compared only if their rows come in the same key order.
    PgResult r(PQexecParams(session_.handle(), ("SELECT k, v FROM " + table + " ORDER BY k").c_str(), 0, nullptr,
                            nullptr, nullptr, nullptr, 1));
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. After
    // a failed query PQntuples is 0 and the caller gets an empty list.
    EXPECT_TRUE(CheckResult(session_.handle(), r.get()).ok()) << session_.ErrorText();
    // The length comes from PQgetlength because binary values hold zero bytes: INTEGER 7 arrives
    // as 00 00 00 07 and would look empty as a C string. NULL becomes the word NULL, which keeps
    // it apart from an empty value.
    for (int i = 0; i < PQntuples(r.get()); ++i)
      out.push_back(PQgetisnull(r.get(), i, 1) ? "NULL"
                                               : std::string(PQgetvalue(r.get(), i, 1),
                                                             static_cast<size_t>(PQgetlength(r.get(), i, 1))));
    return out;
  }

  OleDbSession session_;
};

// One column type under test. `type` is the SQL put into CREATE TABLE and may carry a length or
// scale, while `kind` is what the binary writer is told.
struct Column {
  const char* type;
  PgBinaryKind kind;
  std::vector<std::string> texts;
};

// Texts as the copy text road sends them (the values of a file, decoded),
// into columns of each type with a binary form; read back byte for byte.
TEST_F(OleDbCopyBinaryTest, EveryValueTakenIsStoredAsItsTextWouldBe) {
  // The explicit length 5 is needed because the literal begins with a zero byte; without it the
  // string would be empty.
  const std::string bytes("\x00\xff\\\n\x00", 5);
  // The writer gets the kind but no length, scale or precision, so fitting a value to its column
  // is left to the server on both roads. For example, 1.005 goes into NUMERIC(12,2) with its three
  // decimals and has to be rounded to the same stored value from either format.
  const Column columns[] = {
      {"BOOLEAN", PgBinaryKind::kBool, {"t", "f"}},
      {"SMALLINT", PgBinaryKind::kInt2, {"-32768", "32767", "0", "-0"}},
      {"INTEGER", PgBinaryKind::kInt4, {"-2147483648", "2147483647", "7"}},
      {"BIGINT", PgBinaryKind::kInt8, {"-9223372036854775808", "9223372036854775807"}},
      {"OID", PgBinaryKind::kOid, {"0", "4294967295"}},
      {"REAL", PgBinaryKind::kFloat4,
       {"3.4028235e+38", "-1.1754944e-38", "0.1", "-0", "NaN", "Infinity", "-Infinity", "0.1000000000000000055511",
        "16777217", "1.00000005960464477539062500001", "123"}},
      {"DOUBLE PRECISION", PgBinaryKind::kFloat8,
       {"1.7976931348623157e+308", "-2.2250738585072014e-308", "0.1", "-0", "NaN", "Infinity", "-Infinity",
        "0.30000000000000004", "9007199254740993", "1e+300", "5e-324x"}},
      {"NUMERIC", PgBinaryKind::kNumeric,
       {"0", "0.000", "-0.5", "1", "10000", "9999.9999", "12345678901234567890123456789012345678",
        "-0.00000000000000000000000000000000000001", "0.00010000", "-1234567890.1230000000", "00012.50",
        "99999999999999999999999999999999999999.5"}},
      {"NUMERIC(12,2)", PgBinaryKind::kNumeric, {"1.005", "-1.005", "0.004", "-1234567890.125", "9999999999.994"}},
      {"NUMERIC(5,-2)", PgBinaryKind::kNumeric, {"12345.6", "-49"}},
      {"TEXT", PgBinaryKind::kText,
       {"", "plain", "tab\tline\nend\r\\N\\.", "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\x89",
        std::string(100000, 'x') + "\xc3\xa4"}},
      {"VARCHAR(5)", PgBinaryKind::kText, {"", "abcde", "ab   ", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xe2\x82\xac",
                                           "abcde   "}},  // blanks past the length are cut, as the server does
      {"CHAR(4)", PgBinaryKind::kText, {"", "a", "ab  ", "\xe6\x97\xa5", "abcd  "}},
      {"NAME", PgBinaryKind::kName, {"", "n", std::string(63, 'z')}},
      {"DATE", PgBinaryKind::kDate,
       {"0001-01-01", "9999-12-31", "2000-01-01", "1999-12-31", "2024-02-29", "1900-03-01", "1582-10-10"}},
      {"TIME", PgBinaryKind::kTime,
       {"00:00:00", "23:59:59", "12:34:56.5", "00:00:00.000249", "23:59:59.999999", "01:02:03.000001000"}},
      {"TIME(0)", PgBinaryKind::kTime, {"12:34:56.5", "10:00:00.499999"}},
      {"TIMESTAMP", PgBinaryKind::kTimestamp,
       {"0001-01-01 00:00:00", "9999-12-31 23:59:59.999999000", "2000-01-01 00:00:00.000000000",
        "1969-07-20 20:17:40.000001000", "1999-12-31 23:59:59.999999", "2024-02-29 12:00:00.000251000",
        "0005-01-02 03:04:05.000000000"}},
      {"TIMESTAMP(2)", PgBinaryKind::kTimestamp, {"2024-01-01 00:00:00.125000000", "2024-01-01 23:59:59.995"}},
  };
  for (const Column& column : columns) {
    SCOPED_TRACE(column.type);
    ASSERT_EQ(PgBinaryKindOf(0), PgBinaryKind::kNone);
    // The loop uses the same two table names for each column type, so the pair of the previous
    // pass has to go first.
    Run("DROP TABLE IF EXISTS by_text, by_binary");
    for (const char* table : {"by_text", "by_binary"})
      Run(std::string("CREATE TABLE ") + table + " (k INTEGER, v " + column.type + ")");
    // Both buffers are filled side by side under the same keys, so that row k of one table answers
    // to row k of the other.
    std::string text, binary;
    AppendPgBinaryHeader(&binary);
    int k = 0;
    for (const std::string& value : column.texts) {
      SCOPED_TRACE(value.substr(0, 60));
      const bool bad = value.back() == 'x';  // no number: refused, buffer as it was
      const std::string before = binary;
      // The 2 is the number of fields the server will expect in this row: the key and the value.
      AppendPgBinaryRowStart(2, &binary);
      AppendPgBinaryInt4(++k, &binary);
      // Taken after the row start and the key but before the value, so the check below shows that
      // a refused field leaves nothing behind, not even its length.
      const std::string row = binary;
      EXPECT_EQ(AppendPgBinaryField(column.kind, value, false, nullptr, &binary), !bad);
      // The refused field's row start and key are still in the buffer and would make a broken row,
      // so the buffer goes back to `before` and the key is given back. DOUBLE PRECISION has 11
      // texts: the last one takes key 11, is refused, and the NULL row below then gets 11.
      if (bad) {
        EXPECT_EQ(binary, row);
        binary = before;
        --k;
        continue;
      }
      text += std::to_string(k) + "\t";
      AppendPgCopyField(value, false, &text);
      text += "\n";
    }
    // A last row with NULL, for each column type, written as \N in the text format and by its own
    // call in the binary one. BOOLEAN thus ends with three rows: t, f and NULL.
    AppendPgBinaryRowStart(2, &binary);
    AppendPgBinaryInt4(++k, &binary);
    AppendPgBinaryNull(&binary);
    text += std::to_string(k) + "\t\\N\n";
    AppendPgBinaryTrailer(&binary);
    // The copies run one after the other because they share the session: the first must be ended
    // before the second can begin.
    ASSERT_TRUE(session_.BeginCopy("COPY by_text FROM STDIN").ok());
    ASSERT_TRUE(session_.CopyData(text).ok());
    ASSERT_TRUE(session_.EndCopy().ok()) << session_.ErrorText();
    ASSERT_TRUE(session_.BeginCopy("COPY by_binary FROM STDIN (FORMAT binary)").ok());
    ASSERT_TRUE(session_.CopyData(binary).ok());
    // The server's verdict on the rows comes with the end of the copy, so the status is kept to
    // show its message when a binary field is rejected.
    const Status ended = session_.EndCopy();
    ASSERT_TRUE(ended.ok()) << ended.message();
    const std::vector<std::string> stored = Stored("by_text");
    // Two lists that lack the same rows would still be equal, so the size is checked too. By now k
    // is the number of rows sent, the NULL row included.
    EXPECT_EQ(stored.size(), static_cast<size_t>(k));
    EXPECT_EQ(Stored("by_binary"), stored);
  }
  // Bytes travel as they are, into a byte string only.
  Run("CREATE TABLE bytes_by_binary (k INTEGER, v BYTEA)");
  std::string binary;
  AppendPgBinaryHeader(&binary);
  for (const std::string& value : {std::string(), bytes}) {
    AppendPgBinaryRowStart(2, &binary);
    // The empty value gets key 1 and the other key 2, which fixes the order in which Stored
    // returns them.
    AppendPgBinaryInt4(value.empty() ? 1 : 2, &binary);
    ASSERT_TRUE(AppendPgBinaryField(PgBinaryKind::kBytea, value, true, nullptr, &binary));
  }
  AppendPgBinaryTrailer(&binary);
  ASSERT_TRUE(session_.BeginCopy("COPY bytes_by_binary FROM STDIN (FORMAT binary)").ok());
  ASSERT_TRUE(session_.CopyData(binary).ok());
  ASSERT_TRUE(session_.EndCopy().ok());
  // Compared with the literal bytes instead of a text copy. The empty string must come back as a
  // value of length 0; had it been stored as NULL, Stored would give the word NULL.
  EXPECT_EQ(Stored("bytes_by_binary"), (std::vector<std::string>{"", bytes}));
}

// What the server would read differently, refuse, or read by rules of its
// own goes as text: the field is refused and nothing is appended.
TEST(OleDbCopyBinary, TextsItCannotPutExactlyAreRefused) {
  // `binary` is handed on as the writer's third argument and says whether `text` holds raw bytes
  // or the text of a value.
  struct Case {
    PgBinaryKind kind;
    std::string text;
    bool binary;
  };
  // Several entries lie one step beyond a value the test above takes: 32768 against 32767 for
  // SMALLINT, 4294967296 against 4294967295 for OID, 64 letters against 63 for NAME.
  const Case cases[] = {
      {PgBinaryKind::kNone, "1", false},
      {PgBinaryKind::kBool, "true", false},
      {PgBinaryKind::kBool, "1", false},
      {PgBinaryKind::kInt2, "32768", false},
      {PgBinaryKind::kInt2, "-32769", false},
      {PgBinaryKind::kInt4, " 42", false},
      {PgBinaryKind::kInt4, "+42", false},
      {PgBinaryKind::kInt4, "1.5", false},
      {PgBinaryKind::kInt4, "2147483648", false},
      {PgBinaryKind::kInt8, "9223372036854775808", false},
      {PgBinaryKind::kInt8, "-", false},
      {PgBinaryKind::kOid, "-1", false},
      {PgBinaryKind::kOid, "4294967296", false},
      {PgBinaryKind::kFloat4, "1e+39", false},        // past the range: the server refuses it
      {PgBinaryKind::kFloat4, "1e-50", false},        // underflow: the server refuses it
      {PgBinaryKind::kFloat4, "1e-40", false},        // subnormal
      {PgBinaryKind::kFloat8, "4.9e-324", false},
      {PgBinaryKind::kFloat8, "1e-400", false},
      {PgBinaryKind::kFloat8, "0x10", false},
      {PgBinaryKind::kFloat8, "inf", false},
      {PgBinaryKind::kFloat8, "nan", false},
      {PgBinaryKind::kFloat8, " 1", false},
      {PgBinaryKind::kNumeric, "1e+300", false},
      {PgBinaryKind::kNumeric, "NaN", false},
      {PgBinaryKind::kNumeric, "Infinity", false},
      {PgBinaryKind::kNumeric, ".5", false},
      {PgBinaryKind::kNumeric, "5.", false},
      {PgBinaryKind::kNumeric, "+5", false},
      {PgBinaryKind::kNumeric, "", false},
      {PgBinaryKind::kNumeric, std::string(1001, '1'), false},
      {PgBinaryKind::kText, "\\x00", true},           // bytes into a text column
      {PgBinaryKind::kBytea, "\\x00", false},         // a text into a byte string
      {PgBinaryKind::kName, std::string(64, 'n'), false},  // the server would cut it
      {PgBinaryKind::kDate, "2023-02-29", false},
      {PgBinaryKind::kDate, "0000-01-01", false},
      {PgBinaryKind::kDate, "2024-03-01 10:00:00", false},
      {PgBinaryKind::kDate, "infinity", false},
      {PgBinaryKind::kTime, "24:00:00", false},
      {PgBinaryKind::kTime, "10:00", false},
      {PgBinaryKind::kTime, "10:00:00.9999995", false},  // could round into the next second
      {PgBinaryKind::kTime, "10:00:00+02", false},
      {PgBinaryKind::kTimestamp, "2024-03-01", false},
      {PgBinaryKind::kTimestamp, "2024-03-01T10:00:00", false},
      {PgBinaryKind::kTimestamp, "2024-03-01 10:00:00+01", false},
      {PgBinaryKind::kTimestamp, "infinity", false},
      {PgBinaryKind::kTimestamp, "2024-03-01 10:00:60", false},
      {PgBinaryKind::kTimestamptz, "2024-03-01 10:00:00", false},  // not read by the server
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    // The buffer starts with a byte in it, so that a writer that cleared it on refusal would be
    // caught as well as one that left something behind.
    std::string out = "x";
    EXPECT_FALSE(AppendPgBinaryField(c.kind, c.text, c.binary, nullptr, &out));
    EXPECT_EQ(out, "x");
  }
  // The same text was refused above with a null pointer in this place. Given a table that holds
  // the text, the writer takes the number found there.
  PgZonedTimes zoned{{"2024-03-01 10:00:00", 0x0102030405060708}};
  std::string out;
  EXPECT_TRUE(AppendPgBinaryField(PgBinaryKind::kTimestamptz, "2024-03-01 10:00:00", false, &zoned, &out));
  // Four bytes of length, 8, then the number with its highest byte first, 12 bytes in all. The
  // eight bytes all differ, so a wrong byte order would show.
  EXPECT_EQ(out, std::string("\0\0\0\x08\x01\x02\x03\x04\x05\x06\x07\x08", 12));
}

}  // namespace
}  // namespace kestrum
