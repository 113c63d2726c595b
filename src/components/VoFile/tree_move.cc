/*
 * Moves one item by renaming it, or by copying and deleting it where a rename cannot reach.
 * MoveTree looks at both ends first and refuses pairs that do not fit together. Two folders are
 * merged by calling itself for each child; anything else is renamed, and only EXDEV leads on to
 * CopyTree and then RemoveTree. Failures gather in the caller's list while the remaining children
 * are still tried.
 */
#include "components/VoFile/tree_move.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "components/VoFile/file_item.h"
#include "components/VoFile/folder_listing.h"
#include "components/VoFile/tree_copy.h"
#include "components/VoFile/tree_remove.h"
#include "platform/file_util.h"

namespace kestrum {

bool MoveTree(const std::string& source, const std::string& target, OperationFailures* failures) {
  struct stat from, to;
  int err;
  ItemKind source_kind = LookAt(source, &from, &err);
  if (source_kind == ItemKind::kMissing) {
    failures->Add(FailureText("move", source, err));
    return false;
  }
  ItemKind target_kind = LookAt(target, &to, &err);
  // kMissing also stands for a lookup that failed, so the errno decides: only ENOENT lets the move
  // go on to a new name.
  if (target_kind == ItemKind::kMissing && err != ENOENT) {
    failures->Add(FailureText("move " + source + " to", target, err));
    return false;
  }
  // Device and inode together identify an item, so a target spelled another way, such as a/../b
  // for b, is caught too.
  if (target_kind != ItemKind::kMissing && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
    // A rename between two names of one file would do nothing and leave both.
    failures->Add("Cannot move " + source + " to " + target + ": they are the same item");
    return false;
  }
  bool source_is_folder = source_kind == ItemKind::kFolder;
  bool target_is_folder = target_kind == ItemKind::kFolder;
  if (target_is_folder && !source_is_folder) {
    failures->Add("Cannot move " + source + " to " + target + ": a folder of that name is in the way");
    return false;
  }
  if (source_is_folder && target_kind != ItemKind::kMissing && !target_is_folder) {
    failures->Add("Cannot move " + source + " to " + target + ": an item of that name is in the way");
    return false;
  }
  if (source_is_folder && target_is_folder) {
    // Merge: move each item in, then drop the emptied source folder.
    Result<std::vector<std::string>> names = ListFolder(source);
    if (!names.ok()) {
      failures->Add(names.status().message());
      return false;
    }
    bool all = true;
    // The call stands left of && so that it runs even when an earlier child has failed; the other
    // way round would skip the rest.
    for (const std::string& name : *names)
      all = MoveTree(JoinPath(source, name), JoinPath(target, name), failures) && all;
    if (!all) return false;
    // rmdir takes only an empty folder, so an item that arrived after the listing makes it fail
    // and is not lost.
    if (rmdir(source.c_str()) != 0) {
      failures->Add(FailureText("delete the moved folder", source, errno));
      return false;
    }
    return true;
  }
  if (rename(source.c_str(), target.c_str()) == 0) {
    SyncDirectory(DirectoryOf(target));
    return true;
  }
  if (errno != EXDEV) {
    failures->Add("Cannot move " + source + " to " + target + ": " + ErrnoText(errno));
    return false;
  }
  // Another file system: the source goes only once its whole copy is on disk.
  if (!CopyTree(source, target, failures)) {
    failures->Add("Kept " + source + " because it was not copied whole to " + target);
    return false;
  }
  return RemoveTree(source, failures);
}

}  // namespace kestrum
