/*
 * Copies a file, link or folder tree so that a file or link at the target is replaced only by a
 * finished copy. Copy looks at the source's kind and picks a method; CopyFolder calls Copy again
 * for each name it lists, which makes the recursion. Files and links are built under a temporary
 * name in the target's folder and renamed into place. Failures are added to the caller's list and
 * turn the answer to false, but the remaining names are still tried.
 */
#include "components/VoFile/tree_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "components/VoFile/file_item.h"
#include "components/VoFile/folder_listing.h"
#include "platform/file_util.h"

namespace kestrum {
namespace {

// Permission bits a copy keeps; set-id bits are not carried over.
constexpr mode_t kCopiedModeBits = 0777;

// A name for a new item in `folder` that nothing else uses yet.
std::string TemporaryName(const std::string& folder) {
  // Each thread seeds its own generator once, so no lock is needed. Whether the name is taken is
  // not checked here; CopyLink tries again when it is.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".kestrum-";
  for (int i = 0; i < 12; ++i) name += kDigits[random() % 36];
  return JoinPath(folder, name);
}

// Copies the bytes of `in` to `out` from their current offsets.
int CopyBytes(int in, int out) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      done += w;
    }
  }
}

class Copier {
 public:
  explicit Copier(OperationFailures* failures) : failures_(failures) {}

  bool Copy(const std::string& source, const std::string& target) {
    struct stat from;
    int err;
    switch (LookAt(source, &from, &err)) {
      case ItemKind::kMissing: return Fail(FailureText("copy", source, err));
      case ItemKind::kFile: return CopyFile(source, from, target);
      case ItemKind::kLink: return CopyLink(source, target);
      case ItemKind::kFolder: return CopyFolder(source, from, target);
      case ItemKind::kOther: break;
    }
    return Fail("Cannot copy " + source + ": it is neither a file, a folder nor a link");
  }

 private:
  bool Fail(std::string text) {
    failures_->Add(std::move(text));
    return false;
  }

  // Refuses a target that is a folder or the source itself.
  bool TargetTakesItem(const std::string& source, const struct stat& from,
                       const std::string& target) {
    struct stat to;
    int err;
    ItemKind kind = LookAt(target, &to, &err);
    if (kind == ItemKind::kMissing && err != ENOENT)
      return Fail(FailureText("copy " + source + " to", target, err));
    if (kind == ItemKind::kFolder)
      return Fail("Cannot copy " + source + " to " + target + ": a folder of that name is in the way");
    // Device and inode together identify a file, so hard links and different spellings of one path
    // are caught, not just equal strings.
    if (kind != ItemKind::kMissing && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
      return Fail("Cannot copy " + source + " to " + target + ": they are the same file");
    return true;
  }

  bool CopyFile(const std::string& source, const struct stat& from, const std::string& target) {
    if (!TargetTakesItem(source, from, target)) return false;
    // The item may have been swapped since LookAt: O_NOFOLLOW refuses a link, and O_NONBLOCK keeps
    // the open from hanging on a pipe.
    UniqueFd in(open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) return Fail(FailureText("copy", source, errno));
    struct stat opened;
    // From here on `opened` counts instead of `from`: mode and times are taken from the file that
    // is really read.
    if (fstat(in.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
      return Fail("Cannot copy " + source + ": it changed while it was being copied");

    std::string folder = DirectoryOf(target);
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    std::string temporary = JoinPath(folder, ".kestrum-XXXXXX");
    int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) return Fail(FailureText("create a file in", folder, errno));
    int err = CopyBytes(in.get(), out);
    // mkostemp created the file for its owner only; a source mode of 04755 makes it 0755.
    if (err == 0 && fchmod(out, opened.st_mode & kCopiedModeBits) != 0) err = errno;
    if (err == 0) {
      // The times are set after the bytes, since writing would move the modification time again.
      const struct timespec times[2] = {opened.st_atim, opened.st_mtim};
      if (futimens(out, times) != 0) err = errno;
    }
    // The contents are flushed before the rename, so that a crash does not leave the target's name
    // on a file with missing bytes.
    if (err == 0 && fsync(out) != 0) err = errno;
    // A failed close can mean lost bytes on a network file system.
    if (close(out) != 0 && err == 0) err = errno;
    if (err == 0 && rename(temporary.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
      // The rename is the last step, so on failure an earlier target is still in place and only
      // the temporary file has to go.
      unlink(temporary.c_str());
      return Fail("Cannot copy " + source + " to " + target + ": " + ErrnoText(err));
    }
    return true;
  }

  bool CopyLink(const std::string& source, const std::string& target) {
    struct stat from;
    int err;
    if (LookAt(source, &from, &err) != ItemKind::kLink) return Fail(FailureText("copy", source, err));
    if (!TargetTakesItem(source, from, target)) return false;
    // One byte is spare: for a link of 7 bytes the buffer holds 8, so reading 7 shows the text is
    // complete, while 8 means the link has grown.
    std::string points_to(static_cast<size_t>(from.st_size) + 1, '\0');
    ssize_t n = readlink(source.c_str(), points_to.data(), points_to.size());
    if (n < 0) return Fail(FailureText("read the link", source, errno));
    if (static_cast<size_t>(n) >= points_to.size())
      return Fail("Cannot copy " + source + ": the link changed while it was being copied");
    points_to.resize(static_cast<size_t>(n));
    std::string folder = DirectoryOf(target);
    std::string temporary;
    for (int attempt = 0;; ++attempt) {
      temporary = TemporaryName(folder);
      if (symlink(points_to.c_str(), temporary.c_str()) == 0) break;
      // symlink refuses an existing name, so a taken name costs another try, up to 101 in all.
      if (errno != EEXIST || attempt == 100) return Fail(FailureText("create a link in", folder, errno));
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
      err = errno;
      unlink(temporary.c_str());
      return Fail("Cannot copy " + source + " to " + target + ": " + ErrnoText(err));
    }
    return true;
  }

  // Merges into a folder that exists already and leaves that folder's own permissions alone.
  bool CopyFolder(const std::string& source, const struct stat& from, const std::string& target) {
    struct stat to;
    int err;
    ItemKind kind = LookAt(target, &to, &err);
    bool created = false;
    if (kind == ItemKind::kMissing && err == ENOENT) {
      // Owner-only until the contents are in, then the source's bits.
      if (mkdir(target.c_str(), 0700) != 0)
        return Fail(FailureText("create the folder", target, errno));
      created = true;
    } else if (kind == ItemKind::kMissing) {
      return Fail(FailureText("copy " + source + " to", target, err));
    } else if (kind != ItemKind::kFolder) {
      return Fail("Cannot copy " + source + " to " + target + ": an item of that name is in the way");
    } else if (to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
      return Fail("Cannot copy " + source + " to " + target + ": they are the same folder");
    }
    Result<std::vector<std::string>> names = ListFolder(source);
    if (!names.ok()) return Fail(names.status().message());
    bool all = true;
    // Copy stands left of the && so that it runs even after an earlier name has failed.
    for (const std::string& name : *names)
      all = Copy(JoinPath(source, name), JoinPath(target, name)) && all;
    // Comes after the contents, because a source mode such as 0555 would keep an ordinary user
    // from adding items to the new folder.
    if (created && chmod(target.c_str(), from.st_mode & kCopiedModeBits) != 0)
      all = Fail(FailureText("set the permissions of", target, errno));
    SyncDirectory(target);
    return all;
  }

  OperationFailures* failures_;
};

}  // namespace

bool CopyTree(const std::string& source, const std::string& target, OperationFailures* failures) {
  bool all = Copier(failures).Copy(source, target);
  // The target's name is an entry of its parent folder, so that folder is synced too.
  SyncDirectory(DirectoryOf(target));
  return all;
}

}  // namespace kestrum
