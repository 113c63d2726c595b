#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

#include "platform/status.h"

namespace kestrum {

// Owns an open file descriptor and closes it when it goes; -1 holds none.
class UniqueFd final {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }

  int get() const { return fd_; }
  // Closes the descriptor held, if any, and holds `fd` instead.
  void Reset(int fd = -1);

 private:
  int fd_;
};

// Writes all of `bytes` to `fd`, retrying short and interrupted writes; a
// failure says "write <path>: why" with the errno value as its code.
Status WriteAll(int fd, std::string_view bytes, const std::string& path);

// The directory part of `path`: "." when it has none, "/" for a file in the
// root directory.
std::string DirectoryOf(const std::string& path);

// Flushes the directory `dir` to disk, so that a rename or a new name in it
// survives a crash. Best effort: a failure only costs durability.
void SyncDirectory(const std::string& dir);

// Replaces `path` with `bytes` so that a crash leaves either the old file or
// the new one, never a cut one: writes "<path>.tmp-XXXXXX" with `mode`,
// flushes it to disk and renames it over `path`. Such files that a killed
// earlier write left beside `path` are removed first.
Status WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// Opens `path` read-only and reads its status into *status: the descriptor,
// which the caller closes, or why not (nothing is then left open).
Result<int> OpenForReading(const std::string& path, struct stat* status);

// The whole content of `path`; refused when it is larger than `max_bytes`.
Result<std::string> ReadWholeFile(const std::string& path, size_t max_bytes);

}  // namespace kestrum
