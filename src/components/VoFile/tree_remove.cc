/*
 * Deletes depth first: RemoveTree calls itself for each child of a folder and takes the folder
 * away last, since rmdir needs it empty. Anything that is not a folder is unlinked.
 */
#include "components/VoFile/tree_remove.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "components/VoFile/file_item.h"
#include "components/VoFile/folder_listing.h"

namespace kestrum {

bool RemoveTree(const std::string& path, OperationFailures* failures) {
  struct stat status;
  int err;
  ItemKind kind = LookAt(path, &status, &err);
  if (kind == ItemKind::kMissing) {
    failures->Add(FailureText("delete", path, err));
    return false;
  }
  if (kind == ItemKind::kFolder) {
    Result<std::vector<std::string>> names = ListFolder(path);
    if (!names.ok()) {
      failures->Add(names.status().message());
      return false;
    }
    bool all = true;
    for (const std::string& name : *names) all = RemoveTree(JoinPath(path, name), failures) && all;
    // No text is added for the folder itself: the child that stayed has already put its reason in
    // the list.
    if (!all) return false;
    if (rmdir(path.c_str()) != 0) {
      failures->Add(FailureText("delete the folder", path, errno));
      return false;
    }
    return true;
  }
  // unlink acts on the link itself, so its target stays.
  if (unlink(path.c_str()) != 0) {
    failures->Add(FailureText("delete", path, errno));
    return false;
  }
  return true;
}

}  // namespace kestrum
