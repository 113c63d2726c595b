// Refused access: voShellFile run by an unprivileged user on files it may
// not read or change answers E_FAIL naming each refused item, and carries
// out the rest. The tests run as root; the call runs in a child process
// that drops to user "nobody" first.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "shell_file_fixture.h"
#include "support/test_files.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

class ShellFileAccessTest : public ShellFileFixture {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    ShellFileFixture::SetUp();
    // The unprivileged user must reach the test's directory.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  }

  // Sets the properties, then runs Execute as "nobody" in a child process.
  HRESULT RunAsNobody(int16_t function, const std::string& from, const std::string& to) {
    return RunInChild(function, from, to, [] {
      return setgroups(0, nullptr) == 0 && setgid(kNoGroup) == 0 && setuid(kNobody) == 0;
    });
  }

  // Sets the properties, then runs Execute in a child process once
  // `prepare` succeeded there.
  template <class Prepare>
  HRESULT RunInChild(int16_t function, const std::string& from, const std::string& to,
                     Prepare prepare) {
    EXPECT_EQ(shell_->put_Function(function), S_OK);
    EXPECT_EQ(PutText(shell_.get(), &IvoShellFile::put_From, from), S_OK);
    EXPECT_EQ(PutText(shell_.get(), &IvoShellFile::put_To, to), S_OK);
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return E_UNEXPECTED;
    }
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      if (!prepare()) _exit(2);
      HRESULT hr = shell_->Execute();
      std::string text = TakeErrorText();
      bool written = write(fds[1], &hr, sizeof hr) == sizeof hr &&
                     write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
      _exit(written ? 0 : 3);
    }
    close(fds[1]);
    HRESULT hr = E_UNEXPECTED;
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    if (got.size() >= sizeof hr) {
      std::memcpy(&hr, got.data(), sizeof hr);
      error_ = got.substr(sizeof hr);
    }
    return hr;
  }

  // A folder that "nobody" may write into.
  std::string OpenFolder(const std::string& name) {
    fs::create_directories(At(name));
    EXPECT_EQ(chown(At(name).c_str(), kNobody, kNoGroup), 0);
    return At(name);
  }
};

TEST_F(ShellFileAccessTest, AnUnreadableFileIsReportedAndTheRestCopied) {
  fs::create_directories(At("src/locked"));
  WriteFile(At("src/ok.txt"), "ok");
  WriteFile(At("src/secret.txt"), "secret");
  WriteFile(At("src/locked/inner.txt"), "inner");
  ASSERT_EQ(chmod(At("src/secret.txt").c_str(), 0600), 0);
  ASSERT_EQ(chmod(At("src/locked").c_str(), 0700), 0);
  std::string out = OpenFolder("out");

  EXPECT_EQ(RunAsNobody(1, At("src"), out), E_FAIL);
  EXPECT_NE(error_.find(At("src/secret.txt") + ": Permission denied"), std::string::npos) << error_;
  EXPECT_NE(error_.find(At("src/locked") + ": Permission denied"), std::string::npos) << error_;
  EXPECT_EQ(ReadFile(out + "/src/ok.txt"), "ok");
  EXPECT_FALSE(Exists(out + "/src/secret.txt"));
}

TEST_F(ShellFileAccessTest, RefusedDeletesAndMovesLeaveTheItemsInPlace) {
  fs::create_directories(At("kept"));
  WriteFile(At("kept/a.txt"), "A");
  WriteFile(At("kept/b.txt"), "B");
  std::string out = OpenFolder("out");

  EXPECT_EQ(RunAsNobody(3, At("kept/*.txt"), ""), E_FAIL);
  EXPECT_NE(error_.find(At("kept/a.txt")), std::string::npos) << error_;
  EXPECT_NE(error_.find(At("kept/b.txt")), std::string::npos) << error_;
  EXPECT_NE(error_.find("Permission denied"), std::string::npos) << error_;
  EXPECT_EQ(RunAsNobody(2, At("kept/a.txt"), out), E_FAIL);
  EXPECT_NE(error_.find("Permission denied"), std::string::npos) << error_;
  // A destination the user may not write to.
  EXPECT_EQ(RunAsNobody(1, out + "/../kept/a.txt", At("kept/c.txt")), E_FAIL);
  EXPECT_NE(error_.find("Permission denied"), std::string::npos) << error_;
  EXPECT_EQ(ListDir(At("kept")), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_TRUE(ListDir(out).empty());
}

TEST_F(ShellFileAccessTest, TheRootFolderIsNeverDeleted) {
  // Run where the root folder is this test's directory, so that a guard
  // that failed could only empty that.
  fs::create_directories(At("sub"));
  WriteFile(At("sub/kept.txt"), "kept");
  std::string jail = dir_.path();
  auto enter = [&] { return chroot(jail.c_str()) == 0 && chdir("/") == 0; };
  for (const char* root : {"/", "/sub/../..", "/."}) {
    EXPECT_EQ(RunInChild(3, root, "", enter), E_FAIL) << root;
    EXPECT_NE(error_.find("it is the root folder"), std::string::npos) << error_;
  }
  EXPECT_EQ(ReadFile(At("sub/kept.txt")), "kept");
}

}  // namespace
}  // namespace kestrum::test
