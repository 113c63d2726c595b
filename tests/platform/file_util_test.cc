#include "platform/file_util.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kestrum {

TEST(FileUtil, AtomicWriteReplacesContentWithOwnerOnlyMode) {
  test::TempDir dir;
  std::string path = dir.File("doc");
  ASSERT_TRUE(WriteFileAtomically(path, "first", 0600).ok());
  ASSERT_TRUE(WriteFileAtomically(path, std::string("se\0cond", 7), 0600).ok());
  Result<std::string> back = ReadWholeFile(path, 100);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, std::string("se\0cond", 7));
  struct stat sb;
  ASSERT_EQ(stat(path.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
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
