/*
 * Carries out one copy, move or delete by turning a request into pairs of source and target and
 * handing each pair to the tree functions. Run checks the request, splits the source into folder
 * and last part, and either collects the matches of a pattern or works out the target of a single
 * item. Carry then treats one pair at a time and gathers failures in a shared list, so later items
 * still get their turn. Problems found before the first item end the run with their own error.
 */
#include "components/VoFile/shell_file_operation.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "components/VoFile/file_item.h"
#include "components/VoFile/folder_listing.h"
#include "components/VoFile/name_pattern.h"
#include "components/VoFile/operation_failures.h"
#include "components/VoFile/tree_copy.h"
#include "components/VoFile/tree_move.h"
#include "components/VoFile/tree_remove.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;

// `path` without the separators it ends with ("/" stays "/").
std::string_view WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// Splits `from` into its folder and its last part.
void SplitSource(std::string_view from, std::string* folder, std::string* last) {
  // "/a/b/" gives "/a" and "b", plain "b" gives "." and "b", and "/b" gives "/" and "b".
  from = WithoutTrailingSlashes(from);
  size_t slash = from.rfind('/');
  if (slash == std::string_view::npos) {
    *folder = ".";
    *last = std::string(from);
  } else {
    *folder = slash == 0 ? "/" : std::string(from.substr(0, slash));
    *last = std::string(from.substr(slash + 1));
  }
}

// Creates the folder that holds `to`, as "Create destination directories"
// asks; nothing when `to` names no folder.
Status CreateHoldingFolder(const std::string& to) {
  // For "/a/b/c" this creates "/a/b"; for "out/" the last slash ends the text, so "out" itself is
  // created.
  size_t slash = to.rfind('/');
  if (slash == std::string::npos || slash == 0) return Status::Ok();
  fs::path folder = to.substr(0, slash);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Status::Error("Cannot create the destination folder " + folder.string() + ": " +
                               ec.message(), ec.value());
  return Status::Ok();
}

// Whether `path` is the root folder itself (a link to it is not).
bool IsRoot(const std::string& path) {
  struct stat status;
  int err;
  if (LookAt(path, &status, &err) != ItemKind::kFolder) return false;
  std::error_code ec;
  // Resolving the path first also catches spellings such as "/usr/..".
  fs::path canonical = fs::weakly_canonical(path, ec);
  return !ec && canonical == canonical.root_path();
}

// Whether the folder `target` is `source` or lies below it, links resolved.
bool IsSelfOrInside(const std::string& source, const std::string& target) {
  // weakly_canonical accepts a target whose last parts do not exist yet.
  std::error_code ec;
  fs::path s = fs::weakly_canonical(source, ec);
  if (ec) return false;
  fs::path t = fs::weakly_canonical(target, ec);
  if (ec) return false;
  // Compares whole path components: with source "/a/b", the target "/a/b/c" uses up the source and
  // is inside, while "/a/bc" differs at "b" and is not.
  auto [s_end, t_at] = std::mismatch(s.begin(), s.end(), t.begin(), t.end());
  return s_end == s.end();
}

// Good for one Run, since sources_ and failures_ start empty and only grow. The request is held by
// reference and must outlive the object.
class Operation {
 public:
  explicit Operation(const ShellFileRequest& request) : request_(request) {}

  Status Run() {
    const bool transfers = request_.function == ShellFileRequest::kCopy ||
                           request_.function == ShellFileRequest::kMove;
    // Done before the target is looked at, because MakeFolder creates one level only and needs the
    // parent to exist.
    if (request_.create_dest_directories && request_.function != ShellFileRequest::kDelete) {
      Status made = CreateHoldingFolder(request_.to);
      if (!made.ok()) return made;
    }
    if (!transfers && request_.function != ShellFileRequest::kDelete) return Status::Ok();
    if (request_.from.empty()) return Status::Error("No source is given (From is empty)", EINVAL);
    if (transfers && request_.to.empty())
      return Status::Error("No destination is given (To is empty)", EINVAL);

    std::string folder, last;
    SplitSource(request_.from, &folder, &last);
    if (NamePattern::HasWildcards(folder))
      return Status::Error("Wildcards are allowed in the last part of From only: " + request_.from,
                           EINVAL);
    if (NamePattern::HasWildcards(last)) {
      // The matches are listed in full before the first item is carried, so items the operation
      // itself creates in that folder do not join in.
      Status found = FindMatches(folder, last);
      if (!found.ok()) return found;
      // Without matches nothing needs a destination folder, so none is made here.
      if (transfers && !sources_.empty()) {
        Status made = MakeFolder(request_.to);
        if (!made.ok()) return made;
      }
      for (const std::string& source : sources_) Carry(source, JoinPath(request_.to, LastPart(source)));
    } else {
      std::string source(WithoutTrailingSlashes(request_.from));
      if (request_.function == ShellFileRequest::kDelete) {
        Carry(source, "");
      } else {
        Result<std::string> target = TargetOfSingle(source);
        if (!target.ok()) return target.status();
        Carry(source, *target);
      }
    }
    if (failures_.empty()) return Status::Ok();
    // The code is EIO whatever the single reasons were; those are found in the text only.
    return Status::Error(failures_.Summary(), EIO);
  }

 private:
  Status FindMatches(const std::string& folder, const std::string& pattern_text) {
    Result<std::vector<std::string>> names = ListFolder(folder);
    if (!names.ok()) return names.status();
    NamePattern pattern(pattern_text);
    for (const std::string& name : *names) {
      if (!pattern.Matches(name)) continue;
      std::string path = JoinPath(folder, name);
      if (request_.files_only) {
        struct stat status;
        int err;
        // LookAt tells links from folders, so a link to a folder stays among the matches.
        if (LookAt(path, &status, &err) == ItemKind::kFolder) continue;
      }
      sources_.push_back(std::move(path));
    }
    return Status::Ok();
  }

  // The folder that receives several items: created when missing.
  static Status MakeFolder(const std::string& to) {
    struct stat status;
    if (stat(to.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) return Status::Ok();
      return Status::Error("The destination " + to + " is not a folder", ENOTDIR);
    }
    // EEXIST can mean that another process made the folder after the stat above, so it counts as
    // success.
    if (mkdir(to.c_str(), 0777) != 0 && errno != EEXIST)
      return Status::FromErrno("Cannot create the destination folder " + to, errno);
    return Status::Ok();
  }

  // Where a single item goes: into `to` when that names a folder, else `to`.
  Result<std::string> TargetOfSingle(const std::string& source) {
    const std::string& to = request_.to;
    struct stat status;
    // `to` itself is the user's choice: a link there is followed.
    bool is_folder = stat(to.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    // `to` is not empty here, as Run has refused that. A missing "new/" is created and the item
    // goes into it; a missing "new" becomes the item's own new name.
    if (!is_folder && to.back() == '/') {
      Status made = MakeFolder(to);
      if (!made.ok()) return made;
      is_folder = true;
    }
    if (is_folder) return JoinPath(to, LastPart(source));
    return std::string(WithoutTrailingSlashes(to));
  }

  void Carry(const std::string& source, const std::string& target) {
    switch (request_.function) {
      case ShellFileRequest::kDelete:
        // As rm does, the root folder is never deleted whole.
        if (IsRoot(source)) {
          failures_.Add("Cannot delete " + source + ": it is the root folder");
          return;
        }
        RemoveTree(source, &failures_);
        return;
      case ShellFileRequest::kCopy:
      case ShellFileRequest::kMove: {
        const char* verb = request_.function == ShellFileRequest::kCopy ? "copy" : "move";
        struct stat status;
        int err;
        // Only a real folder can hold its own target; a link is carried as a link. Copying "/a" to
        // "/a/b" would otherwise find the new "/a/b" among the contents of "/a" and descend into
        // its own copy again and again.
        if (LookAt(source, &status, &err) == ItemKind::kFolder && IsSelfOrInside(source, target)) {
          failures_.Add(std::string("Cannot ") + verb + " the folder " + source + " into itself (" +
                        target + ")");
          return;
        }
        if (request_.function == ShellFileRequest::kCopy) CopyTree(source, target, &failures_);
        else MoveTree(source, target, &failures_);
        return;
      }
    }
  }

  const ShellFileRequest& request_;
  std::vector<std::string> sources_;
  OperationFailures failures_;
};

}  // namespace

Status RunShellFileOperation(const ShellFileRequest& request) { return Operation(request).Run(); }

}  // namespace kestrum
