/*
 * Path helpers that classify an item, join or trim paths, and word failures.
 */
#include "components/VoFile/file_item.h"

#include <cerrno>

#include "platform/status.h"

namespace kestrum {

ItemKind LookAt(const std::string& path, struct stat* status, int* err) {
  *err = 0;
  // lstat reports a link itself, so a link to a folder gives kLink, not kFolder.
  if (lstat(path.c_str(), status) != 0) {
    *err = errno;
    // Other failures, such as denied access, land here too; only *err tells them from absence.
    return ItemKind::kMissing;
  }
  if (S_ISREG(status->st_mode)) return ItemKind::kFile;
  if (S_ISDIR(status->st_mode)) return ItemKind::kFolder;
  if (S_ISLNK(status->st_mode)) return ItemKind::kLink;
  return ItemKind::kOther;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

// For "/" the loop keeps the single slash and the result is empty.
std::string LastPart(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FailureText(std::string_view verb, std::string_view path, int err) {
  return "Cannot " + std::string(verb) + " " + std::string(path) + ": " + ErrnoText(err);
}

}  // namespace kestrum
