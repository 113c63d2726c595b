/*
 * Tests the exchange file from both sides: the writer's output is compared with bytes built by
 * hand, and the reader is given such bytes, whole or damaged. A file is a 47-byte header followed
 * by sections, each holding a name, columns, deleted ids, rows and a trailer that points back to
 * the section's start. The writer's calls must come in that order: WriteHeader, then BeginSection,
 * WriteDeletedIds, the values and EndSection for each table, and Close at the end. Failures come
 * back as a Status, and one failure keeps the writer refused.
 */
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "id_set_util.h"
#include "malformed_file.h"
#include "data/exchange_file_reader.h"
#include "data/exchange_file_writer.h"
#include "platform/file_util.h"
#include "support/byte_builder.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace kestrum {
namespace {

using test::ByteBuilder;
using test::Ids;
using test::PutInt32At;
using test::WriteFile;

constexpr const char* kSince = "2024-05-06 07:08:09";

// Builds the 36 bytes that end the header and every section: mark, start offset, 25 bytes of
// since-time and 3 zero bytes. The mark -2 stands where a row's next value length would, which is
// how a reader tells the end of the rows. `start` is the offset at which the section itself
// begins.
ByteBuilder& Trailer(ByteBuilder& b, int32_t start, std::string_view since) {
  return b.Int(-2).Int(start).Text(since, 25).Zeros(3);
}

// The fields take 4 + 3 + 4 bytes, so the trailer begins at offset 11 and its start offset lies at
// 15. The start offset 1 marks the end of the chain of trailers; a section's own trailer holds its
// real offset, 47 for the first one.
ByteBuilder Header(std::string_view db, int32_t seq) {
  ByteBuilder b;
  b.Int(100).Text(db, 3).Int(seq);
  Trailer(b, 1, "");
  return b;
}

// Reads at most 16 MiB. The function returns a value, so it cannot use ASSERT; a failed read is
// recorded and yields an empty string, which the caller then compares.
std::string Slurp(const std::string& path) {
  Result<std::string> r = ReadWholeFile(path, 1 << 24);
  EXPECT_TRUE(r.ok()) << r.status().message();
  return r.ok() ? *r : std::string();
}


// The file that the tests below write and damage: table A (two columns, two
// deleted ids, two rows) then table B (one column, no deletion, one row
// holding an empty value).
struct TwoTables {
  std::string bytes;
  // Offsets of the places to damage: section A at 47, its first value length at 191, its trailer
  // at 214, section B at 250 and its trailer at 346.
  size_t a = 0, a_rows = 0, a_trailer = 0, b = 0, b_trailer = 0;
};

// Puts the bytes together without ExchangeFileWriter, so that the writer is measured against
// something independent and the reader can be tested without it. Each offset is taken from the
// builder's size just before the part is appended.
TwoTables ExpectedTwoTables() {
  TwoTables t;
  ByteBuilder f = Header("07", 3);
  t.a = f.size();
  f.Text("A", 40).Int(2).Text("VOREPL_ID", 40).Int(4).Text("NAME", 40).Int(12);
  // The count comes first, then the ids in ascending order, although WriteTwoTables hands them
  // over as 201, 101.
  f.Int(2).Int(101).Int(201);
  t.a_rows = f.size();
  f.Int(3).Raw("101").Int(1).Raw("x");
  // Length -1 is NULL and no bytes follow it; the next length or the trailer mark comes directly
  // after.
  f.Int(3).Raw("102").Int(-1);
  t.a_trailer = f.size();
  Trailer(f, static_cast<int32_t>(t.a), kSince);
  t.b = f.size();
  f.Text("B", 40).Int(1).Text("VOREPL_ID", 40).Int(4);
  // This 0 is the number of deleted ids. The 0 after it is the length of the row's only value,
  // which makes that value empty and not NULL.
  f.Int(0);
  f.Int(0);
  t.b_trailer = f.size();
  Trailer(f, static_cast<int32_t>(t.b), kSince);
  t.bytes = f.bytes();
  return t;
}

Status WriteTwoTables(const std::string& path) {
  Result<std::unique_ptr<ExchangeFileWriter>> w = ExchangeFileWriter::Create(path);
  if (!w.ok()) return w.status();
  ExchangeFileWriter& x = **w;
  CIdSet deleted = Ids({201, 101});
  CIdSet none;
  // A braced list evaluates its calls from left to right, so the writer sees them in file order.
  // All of them run before the loop looks at the first status; a failure in the middle is still
  // the one returned, as the loop stops at the first bad status.
  for (Status st : {x.WriteHeader("07", 3),
                    x.BeginSection("A", {{"VOREPL_ID", 4}, {"NAME", 12}}, kSince), x.WriteDeletedIds(deleted),
                    x.WriteValue("101"), x.WriteValue("x"), x.WriteValue("102"), x.WriteNull(), x.EndSection(),
                    x.BeginSection("B", {{"VOREPL_ID", 4}}, kSince), x.WriteDeletedIds(none), x.WriteValue(""),
                    x.EndSection(), x.Close()}) {
    if (!st.ok()) return st;
  }
  return Status::Ok();
}

TEST(ExchangeFile, EmptyExportIsTheHeaderAlone) {
  test::TempDir dir;
  std::string path = dir.File("kst07M.dat");
  {
    Result<std::unique_ptr<ExchangeFileWriter>> w = ExchangeFileWriter::Create(path);
    ASSERT_TRUE(w.ok()) << w.status().message();
    ASSERT_TRUE((*w)->WriteHeader("07", 5).ok());
    ASSERT_TRUE((*w)->Close().ok());
  }
  EXPECT_EQ(Slurp(path), Header("07", 5).bytes());
  // 4 bytes of version, 3 of database id, 4 of sequence and the 36 of the trailer.
  EXPECT_EQ(Slurp(path).size(), 47u);

  Result<std::unique_ptr<ExchangeFileReader>> r = ExchangeFileReader::Open(path);
  ASSERT_TRUE(r.ok()) << r.status().message();
  EXPECT_EQ((*r)->version(), 100);
  EXPECT_EQ((*r)->database_id(), "07");
  EXPECT_EQ((*r)->sequence(), 5u);
  // The header's trailer ends the chain and does not count as a section.
  EXPECT_TRUE((*r)->sections().empty());
  EXPECT_EQ((*r)->FindSection("A"), nullptr);
}

TEST(ExchangeFile, SectionsAreWrittenByteForByte) {
  test::TempDir dir;
  std::string path = dir.File("x.dat");
  ASSERT_TRUE(WriteTwoTables(path).ok());
  EXPECT_EQ(Slurp(path), ExpectedTwoTables().bytes);
}

TEST(ExchangeFile, ReaderFindsEachSectionWithItsColumnsIdsRowsAndSinceTime) {
  test::TempDir dir;
  std::string path = dir.File("x.dat");
  TwoTables t = ExpectedTwoTables();
  WriteFile(path, t.bytes);
  Result<std::unique_ptr<ExchangeFileReader>> r = ExchangeFileReader::Open(path);
  ASSERT_TRUE(r.ok()) << r.status().message();

  // B is looked up before A, though it comes later in the file: sections can be read in any order.
  const ExchangeSection* b = (*r)->FindSection("B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->offset(), static_cast<int64_t>(t.b));
  EXPECT_TRUE(b->DeletedIds().empty());
  std::vector<ExchangeValue> row;
  ExchangeRowCursor brows = b->Rows();
  ASSERT_TRUE(brows.Next(&row));
  ASSERT_EQ(row.size(), 1u);
  ASSERT_TRUE(row[0].has_value());  // empty, not NULL
  EXPECT_EQ(*row[0], "");
  EXPECT_FALSE(brows.Next(&row));

  const ExchangeSection* a = (*r)->FindSection("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->offset(), static_cast<int64_t>(t.a));
  EXPECT_EQ(a->columns(), (std::vector<ExchangeColumn>{{"VOREPL_ID", 4}, {"NAME", 12}}));
  EXPECT_EQ(a->DeletedIds(), (std::vector<int32_t>{101, 201}));
  EXPECT_EQ(a->RowCount(), 2);
  EXPECT_EQ(a->since_time(), kSince);
  ExchangeRowCursor arows = a->Rows();
  ASSERT_TRUE(arows.Next(&row));
  EXPECT_EQ(row, (std::vector<ExchangeValue>{"101", "x"}));
  ASSERT_TRUE(arows.Next(&row));
  // The same vector is passed to each Next, so the cursor has to replace the earlier row and not
  // append to it.
  EXPECT_EQ(row, (std::vector<ExchangeValue>{"102", std::nullopt}));
  EXPECT_FALSE(arows.Next(&row));

  EXPECT_EQ((*r)->FindSection("a"), nullptr);  // names compare exactly
  EXPECT_EQ((*r)->FindSection("C"), nullptr);
}

TEST(ExchangeFile, BinaryAndLargeValuesTravelUntouched) {
  test::TempDir dir;
  std::string path = dir.File("x.dat");
  // The length is given because the literal contains zero bytes. Its last four bytes are -2 as a
  // little-endian int32, the same number as the trailer mark, so a reader that searched for the
  // mark instead of following the lengths would stop inside the value.
  const std::string binary("\0\xff\x00-2\xfe\xff\xff\xff", 9);
  std::string large(200000, '\0');
  // Multiplying by 7 runs through all 256 byte values before repeating, so zero bytes and bytes
  // above 0x7f occur throughout the value.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  {
    Result<std::unique_ptr<ExchangeFileWriter>> w = ExchangeFileWriter::Create(path);
    ASSERT_TRUE(w.ok());
    CIdSet none;
    // The largest sequence number shows that it is kept unsigned; read as a signed number it would
    // be -1.
    ASSERT_TRUE((*w)->WriteHeader("99", 0xFFFFFFFFu).ok());
    ASSERT_TRUE((*w)->BeginSection("T", {{"DATA", -4}}, "").ok());
    ASSERT_TRUE((*w)->WriteDeletedIds(none).ok());
    ASSERT_TRUE((*w)->WriteValue(binary).ok());
    ASSERT_TRUE((*w)->WriteValue(large).ok());
    ASSERT_TRUE((*w)->EndSection().ok());
    ASSERT_TRUE((*w)->Close().ok());
  }
  Result<std::unique_ptr<ExchangeFileReader>> r = ExchangeFileReader::Open(path);
  ASSERT_TRUE(r.ok()) << r.status().message();
  EXPECT_EQ((*r)->sequence(), 0xFFFFFFFFu);
  const ExchangeSection* s = (*r)->FindSection("T");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->since_time(), "");
  std::vector<ExchangeValue> row;
  ExchangeRowCursor rows = s->Rows();
  ASSERT_TRUE(rows.Next(&row));
  EXPECT_EQ(row[0], binary);
  ASSERT_TRUE(rows.Next(&row));
  EXPECT_EQ(row[0], large);
  EXPECT_FALSE(rows.Next(&row));
}

TEST(ExchangeFile, TableWithoutChangedRowsHasNoColumnsButKeepsItsDeletions) {
  test::TempDir dir;
  std::string path = dir.File("x.dat");
  {
    Result<std::unique_ptr<ExchangeFileWriter>> w = ExchangeFileWriter::Create(path);
    ASSERT_TRUE(w.ok());
    CIdSet deleted = Ids({305});
    ASSERT_TRUE((*w)->WriteHeader("01", 1).ok());
    ASSERT_TRUE((*w)->BeginSection("T", {}, kSince).ok());
    ASSERT_TRUE((*w)->WriteDeletedIds(deleted).ok());
    ASSERT_TRUE((*w)->EndSection().ok());
    ASSERT_TRUE((*w)->Close().ok());
  }
  ByteBuilder want = Header("01", 1);
  // With a column count of 0 the deleted ids follow at once, and the trailer comes where the first
  // row would begin.
  want.Text("T", 40).Int(0).Int(1).Int(305);
  Trailer(want, 47, kSince);
  EXPECT_EQ(Slurp(path), want.bytes());
  Result<std::unique_ptr<ExchangeFileReader>> r = ExchangeFileReader::Open(path);
  ASSERT_TRUE(r.ok()) << r.status().message();
  const ExchangeSection* s = (*r)->FindSection("T");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->columns().empty());
  EXPECT_EQ(s->DeletedIds(), std::vector<int32_t>{305});
  EXPECT_EQ(s->RowCount(), 0);
}

TEST(ExchangeFile, LastSectionOfEqualNamesIsFound) {
  test::TempDir dir;
  ByteBuilder f = Header("01", 1);
  f.Text("T", 40).Int(0).Int(0);
  Trailer(f, 47, "first");
  // The second section starts at 47 + 40 + 4 + 4 + 36 = 131, and its trailer has to name that
  // offset. The two sections differ only in this and in the since-time, by which the test tells
  // them apart.
  const int32_t second = static_cast<int32_t>(f.size());
  f.Text("T", 40).Int(0).Int(0);
  Trailer(f, second, "second");
  WriteFile(dir.File("x.dat"), f.bytes());
  Result<std::unique_ptr<ExchangeFileReader>> r = ExchangeFileReader::Open(dir.File("x.dat"));
  ASSERT_TRUE(r.ok()) << r.status().message();
  EXPECT_EQ((*r)->FindSection("T")->since_time(), "second");
}

// Each field keeps one byte for the closing zero: 39 characters fit in 40 bytes and 24 in 25. A
// zero byte inside a text is refused as well, since the text would end there when read back.
TEST(ExchangeFileWriter, RefusesTextsThatDoNotFitTheirFields) {
  const std::string n39(39, 'N'), n40(40, 'N');
  struct Case { std::string table, column, since; bool ok; const char* says; };
  const Case cases[] = {
      {n39, n39, std::string(24, '1'), true, ""},
      {n40, "C", kSince, false, "table name"},
      {"T", n40, kSince, false, "column name"},
      {"T", "C", std::string(25, '1'), false, "since-time"},
      {std::string("T\0U", 3), "C", kSince, false, "table name"},
      {"T", "C", std::string("1\0", 2), false, "since-time"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    Result<std::unique_ptr<ExchangeFileWriter>> w = ExchangeFileWriter::Create(dir.File("x.dat"));
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE((*w)->WriteHeader("07", 1).ok());
    Status st = (*w)->BeginSection(c.table, {{c.column, 4}}, c.since);
    EXPECT_EQ(st.ok(), c.ok) << c.says;
    if (c.ok) continue;
    EXPECT_NE(st.message().find(c.says), std::string::npos) << st.message();
    EXPECT_NE(st.message().find(dir.File("x.dat")), std::string::npos) << st.message();
    // This also holds where the table name is good and only the column name or the since-time is
    // refused, so all texts must be checked before the first byte is written.
    EXPECT_EQ((*w)->position(), 47) << "nothing of a refused section is written";
    EXPECT_FALSE((*w)->Close().ok()) << "a refused writer stays refused";
  }
  Result<std::unique_ptr<ExchangeFileWriter>> w = ExchangeFileWriter::Create(dir.File("y.dat"));
  ASSERT_TRUE(w.ok());
  // Three characters leave no room for the zero byte in the 3-byte field.
  EXPECT_FALSE((*w)->WriteHeader("123", 1).ok());
}

TEST(ExchangeFileWriter, RefusesCallsOutOfOrderAndRowsCutShort) {
  test::TempDir dir;
  CIdSet none;
  // Every case needs a writer of its own, because a refused one accepts nothing more. The pointer
  // is moved out of the Result, so the caller owns the writer and closes the file by letting it
  // go.
  auto writer = [&] {
    Result<std::unique_ptr<ExchangeFileWriter>> w = ExchangeFileWriter::Create(dir.File("x.dat"));
    EXPECT_TRUE(w.ok());
    return std::move(w.value());
  };
  EXPECT_FALSE(writer()->Close().ok()) << "a file without header";
  EXPECT_FALSE(writer()->BeginSection("T", {}, "").ok()) << "a section before the header";
  {
    auto w = writer();
    ASSERT_TRUE(w->WriteHeader("01", 1).ok());
    ASSERT_TRUE(w->BeginSection("T", {{"A", 4}, {"B", 4}}, "").ok());
    EXPECT_FALSE(w->WriteValue("1").ok()) << "a value before the deleted ids";
  }
  {
    auto w = writer();
    ASSERT_TRUE(w->WriteHeader("01", 1).ok());
    ASSERT_TRUE(w->BeginSection("T", {{"A", 4}, {"B", 4}}, "").ok());
    ASSERT_TRUE(w->WriteDeletedIds(none).ok());
    ASSERT_TRUE(w->WriteValue("1").ok());
    // The row is found incomplete only here: until the section ends, the missing second value
    // could still come.
    Status st = w->EndSection();
    EXPECT_FALSE(st.ok()) << "a row with one of its two values";
    EXPECT_NE(st.message().find("1 of its 2 values"), std::string::npos) << st.message();
  }
  {
    auto w = writer();
    ASSERT_TRUE(w->WriteHeader("01", 1).ok());
    ASSERT_TRUE(w->BeginSection("T", {}, "").ok());
    ASSERT_TRUE(w->WriteDeletedIds(none).ok());
    // Everything else is in place, so the missing EndSection is the only reason to refuse.
    EXPECT_FALSE(w->Close().ok()) << "a section without trailer";
  }
  {
    auto w = writer();
    ASSERT_TRUE(w->WriteHeader("01", 1).ok());
    ASSERT_TRUE(w->BeginSection("T", {}, "").ok());
    ASSERT_TRUE(w->WriteDeletedIds(none).ok());
    EXPECT_FALSE(w->WriteNull().ok()) << "a value in a table without columns";
  }
}

TEST(ExchangeFileWriter, ReportsFileSystemFailures) {
  test::TempDir dir;
  Result<std::unique_ptr<ExchangeFileWriter>> missing = ExchangeFileWriter::Create(dir.File("no/such/x.dat"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().code(), ENOENT);
  EXPECT_NE(missing.status().message().find(dir.File("no/such/x.dat")), std::string::npos);

  // /dev/full takes the file but every write fails as on a full disk.
  Result<std::unique_ptr<ExchangeFileWriter>> w = ExchangeFileWriter::Create("/dev/full");
  if (!w.ok()) GTEST_SKIP() << "/dev/full: " << w.status().message();
  CIdSet none;
  // Header and section start are accepted even here, so their bytes are still held back and have
  // not reached the device.
  ASSERT_TRUE((*w)->WriteHeader("01", 1).ok());
  ASSERT_TRUE((*w)->BeginSection("T", {{"A", 12}}, "").ok());
  ASSERT_TRUE((*w)->WriteDeletedIds(none).ok());
  Status st;
  // A single small value might stay in memory too. Up to 100 values of 4096 bytes, 409600 in all,
  // force a real write, and the loop ends at the first failure.
  for (int i = 0; i < 100 && st.ok(); ++i) st = (*w)->WriteValue(std::string(4096, 'v'));
  EXPECT_EQ(st.code(), ENOSPC) << st.message();
  EXPECT_NE(st.message().find("/dev/full"), std::string::npos);
  EXPECT_EQ((*w)->EndSection().code(), ENOSPC) << "the failure is not forgotten";
}

// Every case damages one thing of the two-table file; the reader must refuse
// the file as a whole, naming it and what is wrong.
TEST(ExchangeFileReader, RefusesMalformedFiles) {
  const TwoTables t = ExpectedTwoTables();
  // Overwrites four bytes in a copy, so all other offsets stay valid and the case has exactly one
  // fault.
  auto with_int = [&](size_t at, int32_t v) {
    std::string b = t.bytes;
    PutInt32At(&b, at, v);
    return b;
  };
  // Fills a whole text field, including its closing zero, so that the text has no end within the
  // field.
  auto filled = [&](size_t at, size_t n) {
    std::string b = t.bytes;
    b.replace(at, n, std::string(n, 'Z'));
    return b;
  };
  ByteBuilder no_columns = Header("01", 1);
  // The last -1 is a NULL value at the place where, without columns, only the trailer mark may
  // stand.
  no_columns.Text("T", 40).Int(0).Int(0).Int(-1);
  Trailer(no_columns, 47, "");
  ByteBuilder mark_mid_row = Header("01", 1);
  // The row has a value for A only, so the trailer's -2 is met where the length of B's value is
  // due.
  mark_mid_row.Text("T", 40).Int(2).Text("A", 40).Int(4).Text("B", 40).Int(4).Int(0).Int(1).Raw("1");
  Trailer(mark_mid_row, 47, "");

  // Offsets into section A: the column count is at a + 40, the first column name at a + 44 and the
  // deleted-id count 12 bytes before the rows, ahead of two ids. In a trailer the start offset is
  // at + 4 and the since-time at + 8. Each text is the part of the message that has to name the
  // fault.
  const std::vector<test::MalformedCase> cases = {
      {"empty file", "", "shorter than the 47-byte header"},
      {"shorter than a trailer", t.bytes.substr(0, 20), "shorter than the 47-byte header"},
      {"header without its trailer", t.bytes.substr(0, 46), "shorter than the 47-byte header"},
      {"header trailer without mark", with_int(11, 0), "does not end with a trailer"},
      {"header trailer not ending the chain", with_int(15, 47), "does not end the chain"},
      {"database id without zero byte", filled(4, 3), "database id has no end"},
      {"trailer pointing at itself", with_int(t.b_trailer + 4, static_cast<int32_t>(t.b_trailer)),
       "points to offset"},
      {"trailer pointing at offset 0", with_int(t.a_trailer + 4, 0), "points to offset 0"},
      {"trailer pointing at the section before", with_int(t.b_trailer + 4, static_cast<int32_t>(t.a)),
       "points to offset 47"},
      {"table name without zero byte", filled(t.a, 40), "table name has no end"},
      {"column name without zero byte", filled(t.a + 44, 40), "column name has no end"},
      {"since-time without zero byte", filled(t.a_trailer + 8, 25), "since-time has no end"},
      {"huge column count", with_int(t.a + 40, INT32_MAX), "column count 2147483647"},
      {"negative column count", with_int(t.a + 40, -1), "column count -1"},
      {"huge deleted-id count", with_int(t.a_rows - 12, INT32_MAX), "deleted-id count 2147483647"},
      {"negative deleted-id count", with_int(t.a_rows - 12, -5), "deleted-id count -5"},
      {"huge value length", with_int(t.a_rows, INT32_MAX), "runs past the end"},
      {"unknown negative length", with_int(t.a_rows, -3), "length -3"},
      {"cut inside a row", t.bytes.substr(0, t.a_rows + 6), "cut off"},
      {"cut inside a length", t.bytes.substr(0, t.a_rows + 2), "cut off"},
      {"cut inside the trailer", t.bytes.substr(0, t.b_trailer + 10), "inside the section's trailer"},
      {"cut inside the deleted ids", t.bytes.substr(0, t.a_rows - 2), "deleted-id count 2"},
      {"bytes after the last trailer", t.bytes + "tail", "inside a section header"},
      {"trailer mark inside a row", mark_mid_row.bytes(), "inside a row"},
      {"value in a table without columns", no_columns.bytes(), "without columns"},
  };
  test::TempDir dir;
  test::ExpectEachRefused<ExchangeFileReader>(cases, dir.File("bad.dat"));
}

// Only two cuts may open: 47 bytes, the header alone, and 250 bytes, the header with section A.
TEST(ExchangeFileReader, EveryCutOffFileIsRefusedUnlessItEndsBetweenSections) {
  const TwoTables t = ExpectedTwoTables();
  test::TempDir dir;
  // Cut exactly after a trailer, a file is a shorter whole file.
  test::ExpectOnlyWholeCutsOpen<ExchangeFileReader>(t.bytes, {47, t.b}, dir.File("cut.dat"));
}

TEST(ExchangeFileReader, NoSingleByteDamageCrashesTheReader) {
  const TwoTables t = ExpectedTwoTables();
  test::TempDir dir;
  std::string path = dir.File("hit.dat");
  std::vector<ExchangeValue> row;
  for (size_t i = 0; i < t.bytes.size(); ++i) {
    // In the top byte of a count or length, 0x7f makes a huge positive number and 0xff a negative
    // one.
    for (char v : {'\0', '\x7f', '\xfe', '\xff'}) {
      std::string b = t.bytes;
      b[i] = v;
      WriteFile(path, b);
      Result<std::unique_ptr<ExchangeFileReader>> r = ExchangeFileReader::Open(path);
      // Both outcomes are allowed, since a changed letter inside a value cannot be noticed. A
      // refusal must carry kMalformed, though, and not a file system error.
      if (!r.ok()) {
        EXPECT_EQ(r.status().code(), ExchangeFileReader::kMalformed);
        continue;
      }
      // Whatever passed the check must read through to its end.
      for (const ExchangeSection& s : (*r)->sections()) {
        ExchangeRowCursor rows = s.Rows();
        while (rows.Next(&row)) {}
        // The result is dropped; the call is there to make the reader go through the ids.
        s.DeletedIds();
      }
    }
  }
}

// A file that cannot be opened is told apart from a damaged one: the code is the errno, not
// kMalformed.
TEST(ExchangeFileReader, MissingFileAnswersItsErrno) {
  test::TempDir dir;
  Result<std::unique_ptr<ExchangeFileReader>> r = ExchangeFileReader::Open(dir.File("none.dat"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code(), ENOENT);
  EXPECT_FALSE(ExchangeFileReader::Open(dir.path()).ok()) << "a directory";
}

}  // namespace
}  // namespace kestrum
