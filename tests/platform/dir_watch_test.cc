/*
 * Checks which file operations a DirWatch reports, using real directories and system calls. Each
 * test opens a watch on a temporary directory, performs an operation and asks Pending() for the
 * outcome without waiting. Pending() is more than a query: it consumes the events queued so far
 * and lets the watch follow directories that were added or moved. That makes the order of
 * operations and Pending() calls part of what is tested.
 */
#include "platform/dir_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/wake_fd.h"
#include "platform/watch_wait.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

// With flags 0, an existing file is neither truncated nor extended: writing starts at its first
// byte. A failed ASSERT leaves only this helper, so the calling test continues with the failure
// recorded.
void WriteFile(const std::string& path, const char* text, int flags) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | flags, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, text, strlen(text)), static_cast<ssize_t>(strlen(text)));
  close(fd);
}

// ASSERT macros need a void function, so a failure is recorded with EXPECT and null is returned.
// Callers must check for null before they use the watch.
std::unique_ptr<DirWatch> MustOpen(const std::string& dir, ChangeClass cls, bool subtree) {
  Result<std::unique_ptr<DirWatch>> w = DirWatch::Open(dir, cls, subtree);
  EXPECT_TRUE(w.ok()) << w.status().message();
  return w.ok() ? std::move(w.value()) : nullptr;
}

// Events are queued by the system call that causes them, so a zero-time
// wait after the operation sees everything it caused.
WatchOutcome Pending(DirWatch& w) {
  // Nobody sets this descriptor, so the result can come only from the watch or from the time-out
  // of zero.
  WakeFd never;
  DirWatch* list[] = {&w};
  WatchWaitResult r = WaitForChange(list, never, 0);
  if (r.kind == WatchWaitResult::Kind::kChanged) return WatchOutcome::kChanged;
  if (r.kind == WatchWaitResult::Kind::kLost) return WatchOutcome::kLost;
  return WatchOutcome::kNothing;
}

struct OpCase {
  const char* name;
  std::function<void(const std::string& dir)> run;
  // Whether it fires file name, attributes, size, last write.
  bool fires[4];
};

TEST(DirWatch, EachChangeClassSeesItsOwnOperations) {
  // Three points are easy to miss. Creating or renaming a directory is not a file-name change.
  // Setting a file's times counts as an attribute change, not as a last write. A change to a
  // subdirectory's mode is reported, but a change to the watched directory's own mode is not.
  const OpCase cases[] = {
      {"create", [](const std::string& d) { close(open((d + "/new").c_str(), O_CREAT | O_WRONLY, 0644)); },
       {true, false, false, false}},
      {"rename", [](const std::string& d) { rename((d + "/f").c_str(), (d + "/g").c_str()); },
       {true, false, false, false}},
      {"delete", [](const std::string& d) { unlink((d + "/f").c_str()); },
       {true, false, false, false}},
      {"chmod", [](const std::string& d) { chmod((d + "/f").c_str(), 0600); },
       {false, true, false, false}},
      {"append", [](const std::string& d) { WriteFile(d + "/f", "more", O_APPEND); },
       {false, false, true, true}},
      {"truncate", [](const std::string& d) { (void)truncate((d + "/f").c_str(), 1); },
       {false, false, true, true}},
      {"touch", [](const std::string& d) { utimensat(AT_FDCWD, (d + "/f").c_str(), nullptr, 0); },
       {false, true, false, false}},
      {"mkdir", [](const std::string& d) { mkdir((d + "/sub2").c_str(), 0755); },
       {false, false, false, false}},
      {"rename directory", [](const std::string& d) { rename((d + "/sub").c_str(), (d + "/sub3").c_str()); },
       {false, false, false, false}},
      {"chmod directory", [](const std::string& d) { chmod((d + "/sub").c_str(), 0700); },
       {false, true, false, false}},
      {"chmod watched directory itself", [](const std::string& d) { chmod(d.c_str(), 0750); },
       {false, false, false, false}},
  };
  // Must stay in the order of the columns in OpCase::fires, as k indexes both.
  const ChangeClass classes[] = {ChangeClass::kFileName, ChangeClass::kAttributes,
                                 ChangeClass::kSize, ChangeClass::kLastWrite};
  for (const OpCase& c : cases) {
    for (int k = 0; k < 4; ++k) {
      // Every pair of operation and class gets a fresh tree, because operations such as the rename
      // and the delete remove the file that another run needs.
      test::TempDir dir;
      WriteFile(dir.File("f"), "text", 0);
      ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
      // Opened after the file and the subdirectory exist, so that their creation is not reported
      // as a change.
      std::unique_ptr<DirWatch> w = MustOpen(dir.path(), classes[k], false);
      ASSERT_NE(w, nullptr);
      c.run(dir.path());
      WatchOutcome want = c.fires[k] ? WatchOutcome::kChanged : WatchOutcome::kNothing;
      EXPECT_EQ(Pending(*w), want) << c.name << " under change class " << k;
    }
  }
}

TEST(DirWatch, SubtreeCoversExistingAndNewSubdirectoriesOnlyWhenAsked) {
  for (bool subtree : {false, true}) {
    test::TempDir dir;
    ASSERT_EQ(mkdir(dir.File("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("a/b").c_str(), 0755), 0);
    std::unique_ptr<DirWatch> w = MustOpen(dir.path(), ChangeClass::kFileName, subtree);
    ASSERT_NE(w, nullptr);
    WatchOutcome want = subtree ? WatchOutcome::kChanged : WatchOutcome::kNothing;

    // Two levels below the watched directory, so a watch that covered only direct children would
    // miss it.
    WriteFile(dir.File("a/b/deep"), "x", 0);
    EXPECT_EQ(Pending(*w), want) << "subtree " << subtree;

    // The new directory is seen and watched before anything is made in it.
    ASSERT_EQ(mkdir(dir.File("n").c_str(), 0755), 0);
    // This call does work as well: it lets a subtree watch pick up the new directory before the
    // next write. The mkdir itself gives kNothing in both modes, since only file names count for
    // this class.
    EXPECT_EQ(Pending(*w), WatchOutcome::kNothing);
    WriteFile(dir.File("n/late"), "x", 0);
    EXPECT_EQ(Pending(*w), want) << "subtree " << subtree;
  }
}

TEST(DirWatch, FileMadeInNewDirectoryBeforeItIsWatchedStillCounts) {
  test::TempDir dir;
  std::unique_ptr<DirWatch> w = MustOpen(dir.path(), ChangeClass::kFileName, true);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(mkdir(dir.File("n").c_str(), 0755), 0);
  // No Pending() call separates these steps, so the file may exist before anything watches n or
  // n/m. The watch has to look through a new directory for content it already has, at every depth.
  ASSERT_EQ(mkdir(dir.File("n/m").c_str(), 0755), 0);
  WriteFile(dir.File("n/m/early"), "x", 0);
  EXPECT_EQ(Pending(*w), WatchOutcome::kChanged);
  // And the nested directory is watched from then on.
  WriteFile(dir.File("n/m/later"), "x", 0);
  EXPECT_EQ(Pending(*w), WatchOutcome::kChanged);
}

TEST(DirWatch, DirectoryMovedOutOfTheTreeIsNoLongerWatched) {
  test::TempDir dir;
  test::TempDir outside;
  ASSERT_EQ(mkdir(dir.File("a").c_str(), 0755), 0);
  std::unique_ptr<DirWatch> w = MustOpen(dir.path(), ChangeClass::kFileName, true);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(rename(dir.File("a").c_str(), outside.File("a").c_str()), 0);
  // Lets the watch process the move, so that it stops following the directory before the write
  // below.
  EXPECT_EQ(Pending(*w), WatchOutcome::kNothing);
  // The directory is the same one that was watched under its old path. A watch still tied to it
  // would report this file.
  WriteFile(outside.File("a/f"), "x", 0);
  EXPECT_EQ(Pending(*w), WatchOutcome::kNothing);
}

TEST(DirWatch, WatchedDirectoryRemovedOrRenamedIsLost) {
  for (bool remove : {true, false}) {
    test::TempDir dir;
    std::string watched = dir.File("w");
    ASSERT_EQ(mkdir(watched.c_str(), 0755), 0);
    // The class is kAttributes, yet both removal and renaming must give kLost: losing the
    // directory is reported whatever kind of change was asked for.
    std::unique_ptr<DirWatch> w = MustOpen(watched, ChangeClass::kAttributes, false);
    ASSERT_NE(w, nullptr);
    if (remove) {
      ASSERT_EQ(rmdir(watched.c_str()), 0);
    } else {
      ASSERT_EQ(rename(watched.c_str(), dir.File("w2").c_str()), 0);
    }
    EXPECT_EQ(Pending(*w), WatchOutcome::kLost) << (remove ? "removed" : "renamed");
  }
}

TEST(DirWatch, UnwatchableDirectoryIsReportedWithPathAndErrno) {
  test::TempDir dir;
  WriteFile(dir.File("plain"), "x", 0);
  struct Case {
    std::string path;
    int err;
  } cases[] = {{dir.File("missing"), ENOENT}, {dir.File("plain"), ENOTDIR}, {"", EINVAL}};
  for (const Case& c : cases) {
    Result<std::unique_ptr<DirWatch>> w = DirWatch::Open(c.path, ChangeClass::kFileName, true);
    ASSERT_FALSE(w.ok()) << c.path;
    EXPECT_EQ(w.status().code(), c.err) << w.status().message();
    // The message must contain the path that failed. For an empty path that search would succeed
    // on any message, so a fixed phrase is looked for instead.
    EXPECT_NE(w.status().message().find(c.path.empty() ? "no directory" : c.path),
              std::string::npos) << w.status().message();
  }
}

TEST(DirWatch, DirectoryWithoutReadAccessIsRefused) {
  test::TempDir dir;
  std::string locked = dir.File("locked");
  // Mode 0000 denies even the owner, so the check also holds when the tests run as an ordinary
  // user and the child keeps its identity.
  ASSERT_EQ(mkdir(locked.c_str(), 0000), 0);
  // Root reads everything: check in a child that gives root up.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // Test macros used in the child would record failures only in its own copy of the process, so
  // the outcome travels back as an exit code. _exit also skips the exit handlers inherited from
  // the parent.
  if (pid == 0) {
    // The group has to be dropped first: once the user id is no longer root, the process may not
    // change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    Result<std::unique_ptr<DirWatch>> w = DirWatch::Open(locked, ChangeClass::kFileName, false);
    if (w.ok()) _exit(1);
    bool named = w.status().message().find(locked) != std::string::npos;
    // The && binds before the ?:, so 0 needs both EACCES and the path in the message; either one
    // missing gives 2.
    _exit(w.status().code() == EACCES && named ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child killed by a signal has no exit code, so this must hold before the status is decoded.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: watched anyway, 2: wrong error, 3: cannot drop root";
}

}  // namespace
}  // namespace kestrum
