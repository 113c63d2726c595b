/*
 * Exercises atomic writing and bounded whole-file reading against real files. Each test works in a
 * temporary directory of its own, except the one aimed at a directory that does not exist.
 */
#include "platform/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scratch_files.h"
#include "support/temp_dir.h"

namespace kestrum {

TEST(FileUtil, AtomicWriteReplacesContentWithOwnerOnlyMode) {
  test::TempDir dir;
  std::string path = dir.File("doc");
  ASSERT_TRUE(WriteFileAtomically(path, "first", 0600).ok());
  // The explicit length 7 carries the zero byte along; the bare literal would stop at "se".
  ASSERT_TRUE(WriteFileAtomically(path, std::string("se\0cond", 7), 0600).ok());
  Result<std::string> back = ReadWholeFile(path, 100);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, std::string("se\0cond", 7));
  struct stat sb;
  ASSERT_EQ(stat(path.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
}

// A save that was killed leaves its scratch file; the next save of the same
// file removes it, but not one a living save holds, nor another file's.
TEST(FileUtil, AtomicWriteRemovesWhatAKilledWriteOfTheSameFileLeft) {
  test::TempDir dir;
  // The last name shares the prefix "doc.tmp-" but has a longer ending than the six characters of
  // the others, so it must survive the save.
  for (const char* name : {"doc.tmp-a1B2c3", "doc.tmp-held00", "other.tmp-a1B2c3", "doc.tmp-longer-name"})
    ASSERT_TRUE(WriteFileAtomically(dir.File(name), "scratch", 0600).ok());
  int held = open(dir.File("doc.tmp-held00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // Plays the living save: the descriptor stays open, and the lock with it, until the directory
  // has been listed.
  ASSERT_TRUE(LockScratchFile(held));
  ASSERT_TRUE(WriteFileAtomically(dir.File("doc"), "saved", 0600).ok());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  // Directory iteration has no fixed order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"doc", "doc.tmp-held00", "doc.tmp-longer-name", "other.tmp-a1B2c3"}));
  close(held);
}

TEST(FileUtil, AtomicWriteIntoMissingDirectoryFailsWithPath) {
  Status st = WriteFileAtomically("/nonexistent-dir-kestrum/doc", "x", 0600);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find("/nonexistent-dir-kestrum/doc"), std::string::npos);
}

TEST(FileUtil, ReadRefusesFileLargerThanLimit) {
  test::TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir.File("f"), "12345", 0600).ok());
  EXPECT_FALSE(ReadWholeFile(dir.File("f"), 4).ok());
  EXPECT_FALSE(ReadWholeFile(dir.File("missing"), 4).ok());
}

}  // namespace kestrum
