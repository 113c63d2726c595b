#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/status.h"

namespace kestrum {

// The kinds of change a directory watch reports, on the entries of the
// watched directory (never on the directory itself).
//   kFileName:   a file created, deleted or renamed (directories' names are
//                not file names: a subdirectory made, removed or renamed does
//                not count)
//   kAttributes: mode, owner, times set explicitly (touch), link count;
//                of files and subdirectories
//   kSize:       a file written or truncated
//   kLastWrite:  a file written or truncated
// The kernel reports writes, not sizes or times as such: kSize and kLastWrite
// see the same events, and a touch is an attribute change.
enum class ChangeClass { kFileName, kAttributes, kSize, kLastWrite };

// The inotify events that carry changes of `cls`.
uint32_t ChangeMask(ChangeClass cls);

// Whether one inotify event is a change of `cls`. `named` tells whether the
// event names an entry (events about the watched directory itself do not).
bool IsChangeOf(ChangeClass cls, uint32_t mask, bool named);

// What reading a watch's pending events found.
enum class WatchOutcome {
  kNothing,  // no change of the watch's class (yet)
  kChanged,  // at least one change of the class, or so many that the kernel
             // dropped some
  kLost,     // the watched directory was deleted, moved or unmounted
};

// An inotify watch on one directory, optionally with every subdirectory; new
// subdirectories are watched as they appear. Owns its inotify descriptor, so
// several watches never share or replace each other's masks.
class DirWatch final {
 public:
  // Starts watching `dir` for changes of `cls`. Fails with the path and the
  // errno when `dir` cannot be watched (missing, not a directory, no read
  // access, the user's watch limit reached). Subdirectories that cannot be
  // read are left out.
  static Result<std::unique_ptr<DirWatch>> Open(const std::string& dir, ChangeClass cls,
                                                bool subtree);
  ~DirWatch();
  DirWatch(const DirWatch&) = delete;
  DirWatch& operator=(const DirWatch&) = delete;

  // The descriptor to poll for POLLIN.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Reads every pending event without blocking, keeps the set of watched
  // subdirectories up to date, and says whether a change of the class came.
  WatchOutcome ReadEvents();

 private:
  DirWatch(int fd, std::string path, ChangeClass cls, bool subtree);

  // Watches `top` (unless `watchTop` is false) and every directory below it,
  // each before it is listed so that nothing made meanwhile is missed.
  // Answers whether a non-directory entry was found: in a directory new to
  // the watch, that is a file created before the watch could see it.
  bool WatchTree(const std::string& top, bool watchTop);
  // Drops the watches of `dir` and of every directory below it.
  void RemoveTree(const std::string& dir);
  uint32_t DirMask(bool isRoot) const;

  int fd_;
  int rootWd_ = -1;
  std::string path_;
  ChangeClass class_;
  bool subtree_;
  std::unordered_map<int, std::string> dirs_;  // watch descriptor -> directory path
};

}  // namespace kestrum
