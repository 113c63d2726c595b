// voShellFile on real trees: where single items and wildcard matches go,
// the holding folder, links, merges, moves within and across file systems,
// permanent deletes, and every failure answered E_FAIL with its reason.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell_file_fixture.h"
#include "support/scoped_env.h"
#include "support/test_files.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

constexpr int16_t kCopy = 1, kMove = 2, kDelete = 3;

using ShellFileTest = ShellFileFixture;

bool IsLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }
bool IsFolder(const std::string& path) {
  return fs::is_directory(fs::symlink_status(path));
}
std::string LinkTarget(const std::string& path) { return fs::read_symlink(path).string(); }
bool HasTemporaries(const std::string& dir) {
  for (const std::string& name : ListDir(dir))
    if (name.starts_with(".kestrum-")) return true;
  return false;
}

TEST_F(ShellFileTest, CopyPutsASingleFileIntoAFolderOrUnderANewName) {
  WriteFile(At("a.txt"), "A");
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, At("a.txt").c_str(), old_times, 0), 0);
  fs::create_directory(At("out"));
  WriteFile(At("out/b.txt"), "old contents");

  EXPECT_EQ(Run(kCopy, At("a.txt"), At("out")), S_OK) << error_;
  EXPECT_EQ(Run(kCopy, At("a.txt"), At("out/b.txt")), S_OK) << error_;
  EXPECT_EQ(Run(kCopy, At("a.txt"), At("new/")), S_OK) << error_;
  EXPECT_EQ(ReadFile(At("out/a.txt")), "A");
  EXPECT_EQ(ReadFile(At("out/b.txt")), "A");
  EXPECT_EQ(ReadFile(At("new/a.txt")), "A");
  EXPECT_EQ(ReadFile(At("a.txt")), "A");
  struct stat copied;
  ASSERT_EQ(stat(At("out/a.txt").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtim.tv_sec, 1000000000);
  EXPECT_FALSE(HasTemporaries(At("out")));
}

TEST_F(ShellFileTest, CreateDestDirectoriesMakesOnlyTheFolderHoldingTo) {
  WriteFile(At("a.txt"), "A");
  // To naming a file in folders that do not exist yet.
  EXPECT_EQ(Run(kCopy, At("a.txt"), At("deep/x/y/file.txt")), S_OK) << error_;
  EXPECT_EQ(ReadFile(At("deep/x/y/file.txt")), "A");
  // To without a closing separator: only the folder above it is made, and
  // the copy takes the last part as its name.
  EXPECT_EQ(Run(kCopy, At("a.txt"), At("d2/sub")), S_OK) << error_;
  EXPECT_TRUE(fs::is_regular_file(At("d2/sub")));
  // Without the option a missing folder is a failure.
  EXPECT_EQ(Run(kCopy, At("a.txt"), At("missing/b.txt"), 0, 0), E_FAIL);
  EXPECT_NE(error_.find(At("missing")), std::string::npos) << error_;
  EXPECT_FALSE(Exists(At("missing")));
  // A delete never makes a folder.
  WriteFile(At("gone.txt"), "x");
  EXPECT_EQ(Run(kDelete, At("gone.txt"), At("made/x")), S_OK) << error_;
  EXPECT_FALSE(Exists(At("made")));
  EXPECT_FALSE(Exists(At("gone.txt")));
}

TEST_F(ShellFileTest, UnknownFunctionsCarryOutNothingButStillMakeTheFolder) {
  WriteFile(At("a.txt"), "A");
  for (int16_t function : {0, 4, -1}) {
    std::string to = At("f" + std::to_string(function + 1) + "/a.txt");
    EXPECT_EQ(Run(function, At("a.txt"), to), S_OK) << error_;
    EXPECT_TRUE(IsFolder(fs::path(to).parent_path()));
    EXPECT_FALSE(Exists(to));
  }
  EXPECT_EQ(ReadFile(At("a.txt")), "A");
}

TEST_F(ShellFileTest, WildcardsMatchInTheLastPartOnly) {
  fs::create_directory(At("src"));
  for (const char* name : {"a.txt", "b.txt", "c.dat", "noext", "é.txt", ".hidden", "ab.txt"})
    WriteFile(At("src/") + name, name);
  fs::create_directory(At("src/sub"));
  WriteFile(At("src/sub/inner.txt"), "inner");
  struct Case {
    const char* pattern;
    int32_t files_only;
    std::vector<std::string> copied;
  };
  const Case cases[] = {
      {"*.txt", 0, {"a.txt", "ab.txt", "b.txt", "é.txt"}},
      {"?.txt", 0, {"a.txt", "b.txt", "é.txt"}},
      {"*.*", 0, {".hidden", "a.txt", "ab.txt", "b.txt", "c.dat", "noext", "sub", "é.txt"}},
      {"*", 1, {".hidden", "a.txt", "ab.txt", "b.txt", "c.dat", "noext", "é.txt"}},
      {"s*", 0, {"sub"}},
      {"*.zip", 0, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string out = At("out" + std::to_string(n++));
    EXPECT_EQ(Run(kCopy, At("src/") + c.pattern, out, c.files_only), S_OK) << c.pattern << error_;
    EXPECT_EQ(ListDir(out), c.copied) << c.pattern;
  }
  EXPECT_EQ(ReadFile(At("out2/sub/inner.txt")), "inner");
  EXPECT_EQ(ReadFile(At("out0/é.txt")), "é.txt");

  EXPECT_EQ(Run(kCopy, At("s*/inner.txt"), At("never")), E_FAIL);
  EXPECT_NE(error_.find("last part"), std::string::npos) << error_;
  EXPECT_FALSE(Exists(At("never")));
}

TEST_F(ShellFileTest, FolderCopiesKeepLinksAsLinksAndMerge) {
  fs::create_directories(At("tree/deep"));
  fs::create_directories(At("outside"));
  WriteFile(At("outside/secret.txt"), "secret");
  WriteFile(At("tree/a.txt"), "A1");
  WriteFile(At("tree/deep/b.txt"), "B");
  fs::create_directory_symlink("../outside", At("tree/link"));
  fs::create_symlink(At("outside/secret.txt"), At("tree/abs"));
  fs::create_symlink("nowhere", At("tree/dangling"));
  fs::create_directory(At("backup"));

  ASSERT_EQ(Run(kCopy, At("tree"), At("backup")), S_OK) << error_;
  EXPECT_EQ(ReadFile(At("backup/tree/deep/b.txt")), "B");
  ASSERT_TRUE(IsLink(At("backup/tree/link")));
  EXPECT_EQ(LinkTarget(At("backup/tree/link")), "../outside");
  EXPECT_EQ(LinkTarget(At("backup/tree/abs")), At("outside/secret.txt"));
  EXPECT_EQ(LinkTarget(At("backup/tree/dangling")), "nowhere");

  // A second copy merges into what is there: changed files are replaced,
  // files only the copy has stay.
  WriteFile(At("tree/a.txt"), "A2");
  WriteFile(At("backup/tree/extra.txt"), "mine");
  ASSERT_EQ(Run(kCopy, At("tree"), At("backup")), S_OK) << error_;
  EXPECT_EQ(ReadFile(At("backup/tree/a.txt")), "A2");
  EXPECT_EQ(ReadFile(At("backup/tree/extra.txt")), "mine");
  EXPECT_EQ(ListDir(At("outside")), std::vector<std::string>{"secret.txt"});
  EXPECT_FALSE(HasTemporaries(At("backup/tree")));
}

TEST_F(ShellFileTest, AFolderIsNeverCopiedOrMovedIntoItself) {
  fs::create_directories(At("tree/sub"));
  WriteFile(At("tree/a.txt"), "A");
  fs::create_directory_symlink(At("tree"), At("alias"));
  struct Case {
    int16_t function;
    std::string to;
  };
  const Case cases[] = {
      {kCopy, At("tree/sub")}, {kCopy, At("tree")},       {kCopy, At("alias/sub/x")},
      {kMove, At("tree/sub")}, {kMove, At("tree/sub/y")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.function, At("tree"), c.to), E_FAIL) << c.to;
    EXPECT_NE(error_.find("into itself"), std::string::npos) << error_;
  }
  EXPECT_EQ(ListDir(At("tree")), (std::vector<std::string>{"a.txt", "sub"}));
  EXPECT_TRUE(ListDir(At("tree/sub")).empty());
}

TEST_F(ShellFileTest, MoveRenamesReplacesAndMerges) {
  WriteFile(At("a.txt"), "A");
  WriteFile(At("b.txt"), "B");
  fs::create_directories(At("tree/deep"));
  WriteFile(At("tree/deep/t.txt"), "T");
  fs::create_directories(At("dest/tree"));
  WriteFile(At("dest/tree/kept.txt"), "K");

  EXPECT_EQ(Run(kMove, At("a.txt"), At("renamed.txt")), S_OK) << error_;
  EXPECT_EQ(Run(kMove, At("b.txt"), At("renamed.txt")), S_OK) << error_;
  EXPECT_EQ(Run(kMove, At("tree"), At("dest")), S_OK) << error_;
  EXPECT_EQ(ReadFile(At("renamed.txt")), "B");
  EXPECT_FALSE(Exists(At("a.txt")));
  EXPECT_FALSE(Exists(At("b.txt")));
  EXPECT_FALSE(Exists(At("tree")));
  EXPECT_EQ(ReadFile(At("dest/tree/deep/t.txt")), "T");
  EXPECT_EQ(ReadFile(At("dest/tree/kept.txt")), "K");
}

TEST_F(ShellFileTest, MoveAcrossFileSystemsCopiesSyncsAndDeletes) {
  std::unique_ptr<TempDir> shm;
  {
    ScopedEnv tmp("TMPDIR", "/dev/shm");
    shm = std::make_unique<TempDir>();
  }
  struct stat here, there;
  ASSERT_EQ(stat(dir_.path().c_str(), &here), 0);
  ASSERT_EQ(stat(shm->path().c_str(), &there), 0);
  if (here.st_dev == there.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";

  fs::create_directories(shm->File("tree/deep"));
  WriteFile(shm->File("tree/deep/t.txt"), std::string(3 << 20, 'x'));
  fs::create_symlink("deep/t.txt", shm->File("tree/link"));
  WriteFile(shm->File("single.txt"), "S");
  fs::create_directory(At("dest"));

  EXPECT_EQ(Run(kMove, shm->File("tree"), At("dest")), S_OK) << error_;
  EXPECT_EQ(Run(kMove, shm->File("single.txt"), At("dest/moved.txt")), S_OK) << error_;
  EXPECT_EQ(ReadFile(At("dest/tree/deep/t.txt")), std::string(3 << 20, 'x'));
  EXPECT_EQ(LinkTarget(At("dest/tree/link")), "deep/t.txt");
  EXPECT_EQ(ReadFile(At("dest/moved.txt")), "S");
  EXPECT_TRUE(ListDir(shm->path()).empty());
}

TEST_F(ShellFileTest, DeleteIsPermanentAndRemovesLinksNotTheirTargets) {
  fs::create_directories(At("outside"));
  WriteFile(At("outside/secret.txt"), "secret");
  fs::create_directories(At("tree/deep"));
  WriteFile(At("tree/deep/t.txt"), "T");
  fs::create_directory_symlink(At("outside"), At("tree/link"));
  fs::create_directories(At("mixed/keep"));
  for (const char* name : {"x.tmp", "y.tmp", "z.txt"}) WriteFile(At("mixed/") + name, name);

  EXPECT_EQ(Run(kDelete, At("tree"), ""), S_OK) << error_;
  EXPECT_FALSE(Exists(At("tree")));
  EXPECT_EQ(ReadFile(At("outside/secret.txt")), "secret");
  EXPECT_EQ(Run(kDelete, At("mixed/*.tmp"), ""), S_OK) << error_;
  EXPECT_EQ(ListDir(At("mixed")), (std::vector<std::string>{"keep", "z.txt"}));
  EXPECT_EQ(Run(kDelete, At("mixed/*"), "", /*files_only=*/1), S_OK) << error_;
  EXPECT_EQ(ListDir(At("mixed")), std::vector<std::string>{"keep"});
}

TEST_F(ShellFileTest, FailuresAnswerEFailWithTheirReason) {
  WriteFile(At("a.txt"), "A");
  ASSERT_EQ(link(At("a.txt").c_str(), At("hard.txt").c_str()), 0);
  fs::create_directory(At("folder"));
  fs::create_directories(At("out/a.txt"));
  struct Case {
    int16_t function;
    std::string from, to;
    std::string reason;
  };
  const Case cases[] = {
      {kCopy, At("missing.txt"), At("out"), "No such file or directory"},
      {kMove, At("missing.txt"), At("out"), "No such file or directory"},
      {kDelete, At("missing.txt"), "", "No such file or directory"},
      {kDelete, At("nofolder/*.txt"), "", "No such file or directory"},
      {kCopy, "", At("out"), "From is empty"},
      {kCopy, At("a.txt"), "", "To is empty"},
      {kCopy, At("a.txt"), At("a.txt"), "same file"},
      {kMove, At("a.txt"), At("hard.txt"), "same item"},
      {kCopy, At("folder"), At("a.txt"), "in the way"},
      {kCopy, At("a.txt"), At("out"), "in the way"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.function, c.from, c.to), E_FAIL) << c.from << " -> " << c.to;
    EXPECT_NE(error_.find(c.reason), std::string::npos) << error_;
  }
  EXPECT_EQ(ReadFile(At("a.txt")), "A");
  EXPECT_EQ(ReadFile(At("hard.txt")), "A");
  // A link to the root folder is only a link.
  fs::create_directory_symlink("/", At("to_root"));
  EXPECT_EQ(Run(kDelete, At("to_root"), ""), S_OK) << error_;
  EXPECT_FALSE(Exists(At("to_root")));
}

TEST_F(ShellFileTest, OneFailingItemLeavesTheOthersDone) {
  fs::create_directories(At("tree"));
  WriteFile(At("tree/a.txt"), "A");
  WriteFile(At("tree/z.txt"), "Z");
  ASSERT_EQ(mkfifo(At("tree/pipe").c_str(), 0600), 0);
  EXPECT_EQ(Run(kCopy, At("tree"), At("copy")), E_FAIL);
  EXPECT_NE(error_.find(At("tree/pipe")), std::string::npos) << error_;
  EXPECT_EQ(ReadFile(At("copy/a.txt")), "A");
  EXPECT_EQ(ReadFile(At("copy/z.txt")), "Z");
  EXPECT_FALSE(Exists(At("copy/pipe")));
}

}  // namespace
}  // namespace kestrum::test
