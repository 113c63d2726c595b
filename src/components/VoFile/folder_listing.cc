/*
 * Reads a folder's entries and answers either the whole sorted list or an error, so a read that
 * fails midway never passes for a shorter folder.
 */
#include "components/VoFile/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrum {

Result<std::vector<std::string>> ListFolder(const std::string& path) {
  // O_NOFOLLOW: a link swapped in for the folder is not listed through.
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Status::FromErrno("Cannot read folder " + path, errno);
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int err = errno;
    close(fd);
    return Status::FromErrno("Cannot read folder " + path, err);
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir answers null both at the end and on failure; only errno, cleared before each call,
    // tells the two apart.
    errno = 0;
    dirent* entry = readdir(dir);
    if (!entry) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int err = errno;
  closedir(dir);
  if (err != 0) return Status::FromErrno("Cannot read folder " + path, err);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kestrum
