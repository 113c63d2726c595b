/*
 * Checks the id index from both sides: the writer's output is compared with an image built here by
 * hand, and the reader is given that image, variants of it and damaged copies. An index starts
 * with an integer and a first record; a table then adds a block, its count and ids, and a record
 * holding that block's offset. A block begins where the record before it ends, so the offsets lead
 * back from the last record to the first, whose offset is 0. Both sides share the expected image,
 * so a change of format has to be made there too.
 */
#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "id_set_util.h"
#include "malformed_file.h"
#include "data/id_index_reader.h"
#include "data/id_index_writer.h"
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
using test::Walk;

// Appends a record of 52 bytes: -1, the offset, a name field of 40 bytes and a zero, the integers
// taking 4 bytes each. Tests that damage a record count on the offset being at +4 and the name at
// +8.
ByteBuilder& Record(ByteBuilder& b, int32_t offset, std::string_view name) {
  return b.Int(-1).Int(offset).Text(name, 40).Int(0);
}


// The index of an export of table A (ids 101, 201, 7) and then table B (no ids).
struct TwoTables {
  std::string bytes;
  // Positions in `bytes`: the counts of A and B stand at 56 and 124, and the record behind A's ids
  // starts at 72.
  size_t a_count = 0, a_record = 0, b_count = 0;
};

TwoTables ExpectedTwoTables() {
  TwoTables t;
  ByteBuilder f;
  f.Int(100);
  Record(f, 0, "A");
  t.a_count = f.size();
  // The ids stand in the order of a walk through the set's buckets, not in the order 101, 201, 7
  // in which the writer test adds them.
  f.Int(3).Int(7).Int(101).Int(201);
  t.a_record = f.size();
  Record(f, static_cast<int32_t>(t.a_count), "A");
  t.b_count = f.size();
  f.Int(0);
  Record(f, static_cast<int32_t>(t.b_count), "B");
  t.bytes = f.bytes();
  return t;
}

TEST(IdIndex, WrittenByteForByteAndSizedByItsIds) {
  test::TempDir dir;
  std::string path = dir.File("kestrum.st_");
  IdIndexWriter w(path);
  CIdSet a = Ids({101, 201, 7});
  CIdSet b;
  ASSERT_TRUE(w.WriteTable("A", a).ok());
  ASSERT_TRUE(w.WriteTable("B", b).ok());
  ASSERT_TRUE(w.Close().ok());
  Result<std::string> bytes = ReadWholeFile(path, 1 << 20);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, ExpectedTwoTables().bytes);
  // 180 bytes: 56 up to the end of the first record, 16 + 52 for A with three ids, and 4 + 52 for
  // B, whose block is only a count of 0.
  EXPECT_EQ(bytes->size(), 4u + 52 + (4 + 4 * 3 + 52) + (4 + 4 * 0 + 52));
}

TEST(IdIndex, ReaderWalksBackToEachTable) {
  test::TempDir dir;
  std::string path = dir.File("kestrum.st");
  WriteFile(path, ExpectedTwoTables().bytes);
  Result<std::unique_ptr<IdIndexReader>> r = IdIndexReader::Open(path);
  ASSERT_TRUE(r.ok()) << r.status().message();
  CIdSet a, b, c;
  EXPECT_TRUE((*r)->ReadTable("A", &a));
  EXPECT_EQ(Walk(a), (std::vector<int32_t>{7, 101, 201}));
  // A table without ids is still found: true says that the table is listed, not that it has ids.
  EXPECT_TRUE((*r)->ReadTable("B", &b));
  EXPECT_EQ(b.Total(), 0);
  EXPECT_FALSE((*r)->ReadTable("C", &c));
  EXPECT_FALSE((*r)->ReadTable("a", &c));
}

TEST(IdIndex, FirstRecordIsNeverMatchedAndLaterBlocksWin) {
  ByteBuilder f;
  f.Int(100);
  Record(f, 0, "X");
  int32_t first = static_cast<int32_t>(f.size());
  f.Int(1).Int(101);
  Record(f, first, "A");
  int32_t second = static_cast<int32_t>(f.size());
  f.Int(1).Int(102);
  Record(f, second, "A");
  test::TempDir dir;
  WriteFile(dir.File("i"), f.bytes());
  Result<std::unique_ptr<IdIndexReader>> r = IdIndexReader::Open(dir.File("i"));
  ASSERT_TRUE(r.ok()) << r.status().message();
  CIdSet x, a;
  EXPECT_FALSE((*r)->ReadTable("X", &x));
  EXPECT_TRUE((*r)->ReadTable("A", &a));
  // The blocks of A are not merged: 101 from the earlier one does not appear.
  EXPECT_EQ(Walk(a), std::vector<int32_t>{102});
}

TEST(IdIndex, IdsThatAreNotPositiveAreDroppedSoTotalMatchesTheWalk) {
  ByteBuilder f;
  f.Int(100);
  Record(f, 0, "A");
  // The stored count includes the ids that get dropped: 4 in the file, 2 in the set.
  f.Int(4).Int(-1).Int(101).Int(0).Int(201);
  // 56 is the position of the count, behind the leading integer and the first record (4 + 52).
  Record(f, 56, "A");
  test::TempDir dir;
  WriteFile(dir.File("i"), f.bytes());
  Result<std::unique_ptr<IdIndexReader>> r = IdIndexReader::Open(dir.File("i"));
  ASSERT_TRUE(r.ok()) << r.status().message();
  CIdSet a;
  ASSERT_TRUE((*r)->ReadTable("A", &a));
  EXPECT_EQ(a.Total(), 2);
  EXPECT_EQ(Walk(a), (std::vector<int32_t>{101, 201}));
}

TEST(IdIndex, MissingIndexAnswersEnoent) {
  test::TempDir dir;
  Result<std::unique_ptr<IdIndexReader>> r = IdIndexReader::Open(dir.File("kestrum.st"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code(), ENOENT);
}

TEST(IdIndexReader, RefusesMalformedFiles) {
  const TwoTables t = ExpectedTwoTables();
  // B's record starts at 180 - 52 = 128.
  const size_t last = t.bytes.size() - 52;
  auto with_int = [&](size_t at, int32_t v) {
    std::string b = t.bytes;
    PutInt32At(&b, at, v);
    return b;
  };
  // A's count has 12 bytes of ids before the next record, so 3 is the largest count that fits and
  // 4 is refused. Offset 8 falls inside the first record, which ends at 56.
  const std::vector<test::MalformedCase> cases = {
      {"empty file", "", "shorter than its first record"},
      {"shorter than the first record", t.bytes.substr(0, 55), "shorter than its first record"},
      {"record pointing at itself", with_int(last + 4, static_cast<int32_t>(last)), "outside the blocks"},
      {"record pointing past the file", with_int(last + 4, INT32_MAX), "outside the blocks"},
      {"record pointing into the first record", with_int(last + 4, 8), "outside the blocks"},
      {"later record ending the chain", with_int(last + 4, 0), "other than the first"},
      {"count larger than its block", with_int(t.a_count, 4), "counts 4 ids"},
      {"huge count", with_int(t.a_count, INT32_MAX), "counts 2147483647"},
      {"negative count", with_int(t.a_count, -1), "counts -1"},
      {"name without zero byte",
       t.bytes.substr(0, last + 8) + std::string(40, 'N') + t.bytes.substr(last + 48), "name has no end"},
      {"bytes after the last record", t.bytes + "xy", "outside the blocks"},
  };
  test::TempDir dir;
  test::ExpectEachRefused<IdIndexReader>(cases, dir.File("bad.st"));
}

TEST(IdIndexReader, CutOffAndDamagedFilesNeverCrashIt) {
  const TwoTables t = ExpectedTwoTables();
  test::TempDir dir;
  std::string path = dir.File("cut.st");
  // Cut exactly after a record, an index is a shorter whole index.
  test::ExpectOnlyWholeCutsOpen<IdIndexReader>(t.bytes, {56, t.b_count}, path);
  // Puts three values in turn at every position, 540 files in all. A file may be refused or
  // opened, and what is read is not compared; the reader only has to come through.
  for (size_t i = 0; i < t.bytes.size(); ++i) {
    for (char v : {'\0', '\x7f', '\xff'}) {
      std::string b = t.bytes;
      b[i] = v;
      WriteFile(path, b);
      Result<std::unique_ptr<IdIndexReader>> r = IdIndexReader::Open(path);
      if (!r.ok()) continue;
      CIdSet ids;
      (*r)->ReadTable("A", &ids);
      (*r)->ReadTable("B", &ids);
    }
  }
}

TEST(IdIndexWriter, RefusesNamesThatDoNotFitAndCreatesNothingForThem) {
  test::TempDir dir;
  std::string path = dir.File("kestrum.st_");
  IdIndexWriter w(path);
  CIdSet ids = Ids({101});
  // The name field of 40 bytes must also hold a closing zero byte, so 39 characters are the most
  // that fit.
  Status st = w.WriteTable(std::string(40, 'N'), ids);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find(path), std::string::npos) << st.message();
  struct stat sb;
  EXPECT_NE(stat(path.c_str(), &sb), 0);
  // A refused name leaves the writer usable.
  EXPECT_TRUE(w.WriteTable(std::string(39, 'N'), ids).ok());
  EXPECT_TRUE(w.Close().ok());
}

TEST(IdIndexWriter, CreationIsTriedAgainByTheNextTable) {
  test::TempDir dir;
  std::string path = dir.File("later/kestrum.st_");
  IdIndexWriter w(path);
  CIdSet a = Ids({101}), b = Ids({102});
  Status st = w.WriteTable("A", a);
  // The directory "later" does not exist yet, so the file cannot be created.
  EXPECT_EQ(st.code(), ENOENT);
  EXPECT_NE(st.message().find(path), std::string::npos);
  ASSERT_EQ(mkdir(dir.File("later").c_str(), 0700), 0);
  ASSERT_TRUE(w.WriteTable("B", b).ok());
  ASSERT_TRUE(w.Close().ok());
  Result<std::unique_ptr<IdIndexReader>> r = IdIndexReader::Open(path);
  ASSERT_TRUE(r.ok()) << r.status().message();
  CIdSet got;
  // The table whose write failed is not kept for the next attempt; only B reaches the file.
  EXPECT_FALSE((*r)->ReadTable("A", &got));
  EXPECT_TRUE((*r)->ReadTable("B", &got));
  EXPECT_EQ(Walk(got), std::vector<int32_t>{102});
  EXPECT_FALSE(w.WriteTable("C", a).ok()) << "closed";
}

TEST(IdIndexWriter, FullDiskFailsTheIndex) {
  IdIndexWriter w("/dev/full");
  CIdSet ids;
  for (int32_t i = 1; i <= 20000; ++i) ids.Add(1000 + i);
  Status st = w.WriteTable("A", ids);
  if (st.code() == EACCES || st.code() == ENOENT) GTEST_SKIP() << st.message();
  // Buffered output may meet the full disk only when it is flushed, so the error may come from
  // either call.
  if (st.ok()) st = w.Close();
  EXPECT_EQ(st.code(), ENOSPC) << st.message();
  EXPECT_NE(st.message().find("/dev/full"), std::string::npos);
}

}  // namespace
}  // namespace kestrum
