/*
 * Tells through inotify whether changes of one class happened in a directory and, if asked, below
 * it. Open watches the root, and WatchTree adds watches for subdirectories, since inotify does not
 * descend by itself. ReadEvents drains the descriptor without blocking, sums up what it read in
 * one outcome, and adds or drops watches as directories appear or move away. The map dirs_ links
 * each watch descriptor to its path and must stay in step with the kernel's watches.
 */
#include "platform/dir_watch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace kestrum {

namespace {

// Events that keep the set of watched subdirectories in step.
constexpr uint32_t kTreeMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM;

Status WatchError(const std::string& dir, int err) {
  std::string what = "Cannot watch directory \"" + dir + "\"";
  if (err == ENOSPC) {
    return Status::Error(what + ": the limit of inotify watches is reached"
                         " (raise the sysctl fs.inotify.max_user_watches)", err);
  }
  if (err == EMFILE) {
    return Status::Error(what + ": the limit of inotify instances or open files is reached"
                         " (raise the sysctl fs.inotify.max_user_instances)", err);
  }
  return Status::FromErrno(what, err);
}

// Some file systems report DT_UNKNOWN, and only then is lstat needed. Neither way follows links,
// so a link to a directory is no directory here.
bool IsDirectoryEntry(const std::string& parent, const dirent& e) {
  if (e.d_type == DT_DIR) return true;
  if (e.d_type != DT_UNKNOWN) return false;
  struct stat sb;
  std::string path = parent + "/" + e.d_name;
  return lstat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

}  // namespace

uint32_t ChangeMask(ChangeClass cls) {
  switch (cls) {
    case ChangeClass::kFileName:
      return IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    case ChangeClass::kAttributes:
      return IN_ATTRIB;
    case ChangeClass::kSize:
    case ChangeClass::kLastWrite:
      return IN_MODIFY;
  }
  return 0;
}

// An event without a name concerns the watched directory itself and does not count. A new folder
// (IN_CREATE with IN_ISDIR) is no kFileName change, while IN_ATTRIB on a folder is a kAttributes
// change.
bool IsChangeOf(ChangeClass cls, uint32_t mask, bool named) {
  if (!named || (mask & ChangeMask(cls)) == 0) return false;
  // Subdirectories count only for attributes; the kernel never reports a
  // write to a directory, and a directory's name is not a file name.
  return cls == ChangeClass::kAttributes || (mask & IN_ISDIR) == 0;
}

DirWatch::DirWatch(int fd, std::string path, ChangeClass cls, bool subtree)
    : fd_(fd), path_(std::move(path)), class_(cls), subtree_(subtree) {}

DirWatch::~DirWatch() { close(fd_); }

Result<std::unique_ptr<DirWatch>> DirWatch::Open(const std::string& dir, ChangeClass cls,
                                                 bool subtree) {
  if (dir.empty()) return Status::Error("Cannot watch a directory: no directory is named", EINVAL);
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return WatchError(dir, errno);
  // The object owns `fd` from here on, so the error return below closes it through the destructor.
  std::unique_ptr<DirWatch> watch(new DirWatch(fd, dir, cls, subtree));
  int wd = inotify_add_watch(fd, dir.c_str(), watch->DirMask(true));
  if (wd < 0) return WatchError(dir, errno);
  watch->rootWd_ = wd;
  watch->dirs_[wd] = dir;
  // The root has its watch already, hence false. What the walk finds is the starting state, so its
  // answer is not used.
  if (subtree) watch->WatchTree(dir, false);
  return watch;
}

uint32_t DirWatch::DirMask(bool isRoot) const {
  uint32_t mask = ChangeMask(class_) | IN_ONLYDIR;
  if (subtree_) mask |= kTreeMask;
  // The named directory may be a symbolic link; links below it are not
  // followed, so a link cannot lead the watch in circles.
  return isRoot ? mask | IN_DELETE_SELF | IN_MOVE_SELF : mask | IN_DONT_FOLLOW;
}

// Walks the tree below `top` with a list of pending directories instead of recursion, and answers
// whether it met an entry that is no directory.
bool DirWatch::WatchTree(const std::string& top, bool watchTop) {
  bool foundFile = false;
  std::vector<std::pair<std::string, bool>> pending{{top, watchTop}};
  while (!pending.empty()) {
    auto [dir, watchIt] = std::move(pending.back());
    pending.pop_back();
    if (watchIt) {
      // Watched before it is listed, so that an entry made in between shows up in the listing or
      // as an event, perhaps in both. The other order would leave a gap.
      int wd = inotify_add_watch(fd_, dir.c_str(), DirMask(false));
      if (wd < 0) continue;  // gone again, or unreadable: left out
      // A directory that is already watched yields the same descriptor, so a second visit only
      // renews its path.
      dirs_[wd] = dir;
    }
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) continue;
    while (const dirent* e = readdir(handle)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (IsDirectoryEntry(dir, *e)) {
        pending.emplace_back(dir + "/" + name, true);
      } else {
        foundFile = true;
      }
    }
    closedir(handle);
  }
  return foundFile;
}

void DirWatch::RemoveTree(const std::string& dir) {
  // The slash keeps siblings out: removing /a/b drops /a/b/c but not /a/bc.
  const std::string prefix = dir + "/";
  for (auto it = dirs_.begin(); it != dirs_.end();) {
    const std::string& p = it->second;
    if (it->first != rootWd_ && (p == dir || p.compare(0, prefix.size(), prefix) == 0)) {
      // The kernel answers this with IN_IGNORED; by then the entry is gone, and ReadEvents skips
      // the event.
      inotify_rm_watch(fd_, it->first);
      it = dirs_.erase(it);
    } else {
      ++it;
    }
  }
}

WatchOutcome DirWatch::ReadEvents() {
  alignas(inotify_event) char buf[16384];
  bool changed = false;
  bool lost = false;
  for (;;) {
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // EAGAIN: everything read. Any other error leaves the watch useless.
      if (n < 0 && errno != EAGAIN) lost = true;
      break;
    }
    for (ssize_t off = 0; off < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      // `len` includes the padding of the name, so header plus `len` leads exactly to the next
      // event.
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      const bool named = ev->len > 0 && ev->name[0] != '\0';
      // Tested before the lookup, because an overflow event has the descriptor -1 and would be
      // skipped as unknown.
      if (ev->mask & IN_Q_OVERFLOW) {
        // Events were dropped: changes of the class may be among them.
        changed = true;
        continue;
      }
      auto it = dirs_.find(ev->wd);
      if (it == dirs_.end()) continue;  // a watch already dropped
      // The kernel has ended this watch, for instance because the directory was deleted. For the
      // root that means no further reports.
      if (ev->mask & IN_IGNORED) {
        if (ev->wd == rootWd_) lost = true;
        dirs_.erase(it);
        continue;
      }
      if (ev->wd == rootWd_ && (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
        lost = true;
        continue;
      }
      if (subtree_ && named && (ev->mask & IN_ISDIR)) {
        std::string child = it->second + "/" + ev->name;  // `it` dies with the next insert
        if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
          bool files = WatchTree(child, true);
          // Files may have been put into a new directory before its watch existed, and no event
          // tells of those, so the listing stands in for them. A directory that was moved in does
          // not count this way.
          if (files && (ev->mask & IN_CREATE) && class_ == ChangeClass::kFileName) changed = true;
        } else if (ev->mask & IN_MOVED_FROM) {
          RemoveTree(child);
        }
      }
      if (IsChangeOf(class_, ev->mask, named)) changed = true;
    }
  }
  // When a change and a loss come in the same call, the change is the answer.
  if (changed) return WatchOutcome::kChanged;
  return lost ? WatchOutcome::kLost : WatchOutcome::kNothing;
}

}  // namespace kestrum
