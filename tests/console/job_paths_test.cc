/*
 * Checks how a job's mailbox paths are composed from a start directory and a job id, how the start
 * directory is read and how the exchange directory is made. The composing tests use made-up
 * directories, while the last two work on real ones under a TempDir.
 */
#include "console/logic/job_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_dir.h"

namespace kestrum::console {
namespace {

constexpr size_t kField = 128;

TEST(JobPaths, ComposedUnderTheStartDirectory) {
  struct Case {
    std::string start;
    std::string dir;
  };
  // The slash between start and mailbox is added just where it is missing, so "/work" and "/work/"
  // give the same directory and the root does not become "//MBox1001/".
  const Case cases[] = {
      {"/work", "/work/MBox1001/"},
      {"/work/", "/work/MBox1001/"},
      {"/", "/MBox1001/"},
  };
  for (const Case& c : cases) {
    Result<JobPaths> paths = ComposeJobPaths(c.start, 1001, kField);
    ASSERT_TRUE(paths.ok()) << c.start;
    EXPECT_EQ(paths->exchangeDir, c.dir);
    EXPECT_EQ(paths->idIndexPath, c.dir + "kestrum.st");
  }
}

// An empty start directory would put the mailbox at "/MBox1001": refused.
TEST(JobPaths, RefusesAnEmptyStartDirectory) {
  EXPECT_FALSE(ComposeJobPaths("", 1001, kField).ok());
}

// 127 bytes fit a field of 128; one more is refused with the path named.
TEST(JobPaths, RefusesPathsThatDoNotFitTheirFields) {
  const std::string tail = "/MBox1001/kestrum.st";
  // The tail has 20 bytes, so a slash and 127 - 20 - 1 = 106 letters give a start of 107 bytes and
  // an index path of 107 + 20 = 127.
  const std::string fits = "/" + std::string(127 - tail.size() - 1, 'd');
  Result<JobPaths> ok = ComposeJobPaths(fits, 1001, kField);
  ASSERT_TRUE(ok.ok()) << ok.status().message();
  EXPECT_EQ(ok->idIndexPath.size(), 127u);

  const std::string tooLong = fits + "d";
  Result<JobPaths> refused = ComposeJobPaths(tooLong, 1001, kField);
  ASSERT_FALSE(refused.ok());
  // The message must hold the refused path whole, all 128 bytes of it.
  EXPECT_NE(refused.status().message().find(tooLong + tail), std::string::npos);
}

TEST(JobPaths, StartDirectoryIsTheWholeCurrentDirectory) {
  test::TempDir tmp;
  // Each name stays below the usual limit of 255 bytes, but the path exceeds 400, so a reader with
  // a short buffer would fail or cut it.
  const std::string deep = tmp.path() + "/" + std::string(200, 'x') + "/" + std::string(200, 'y');
  ASSERT_EQ(mkdir((tmp.path() + "/" + std::string(200, 'x')).c_str(), 0700), 0);
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  Result<std::string> start = ReadStartDirectory();
  // Goes back before the result is asserted: a failing ASSERT returns at once and would leave
  // later tests in the deep directory.
  ASSERT_EQ(chdir(old), 0);
  ASSERT_TRUE(start.ok());
  EXPECT_EQ(*start, deep);
}

TEST(JobPaths, ExchangeDirectoryIsMadeOrUsedOrRefusedWithItsPath) {
  test::TempDir tmp;
  const std::string dir = tmp.File("MBox1001/");
  ASSERT_TRUE(MakeExchangeDirectory(dir).ok());
  struct stat st;
  ASSERT_EQ(stat(tmp.File("MBox1001").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(MakeExchangeDirectory(dir).ok()) << "an existing directory is used";

  // The unnamed stream closes at the end of this statement, so the plain file exists before its
  // name is asked for as a directory.
  std::ofstream(tmp.File("MBox1002")) << "a file";
  Status file = MakeExchangeDirectory(tmp.File("MBox1002/"));
  ASSERT_FALSE(file.ok());
  EXPECT_NE(file.message().find(tmp.File("MBox1002")), std::string::npos);

  // "gone" was never made. Just the last directory is created, so a missing parent is an error
  // that carries the system's text and the path.
  Status missingParent = MakeExchangeDirectory(tmp.File("gone/MBox1003/"));
  ASSERT_FALSE(missingParent.ok());
  EXPECT_NE(missingParent.message().find("No such file or directory"), std::string::npos);
  EXPECT_NE(missingParent.message().find(tmp.File("gone/MBox1003")), std::string::npos);
}

}  // namespace
}  // namespace kestrum::console
