#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace kestrum {

// One copy, move or delete as voShellFile describes it.
struct ShellFileRequest {
  static constexpr int32_t kCopy = 1;
  static constexpr int32_t kMove = 2;
  static constexpr int32_t kDelete = 3;

  // One path; its last part may hold the wildcards `*` and `?`.
  std::string from;
  // The destination folder, or the new name of a single item.
  std::string to;
  // kCopy, kMove or kDelete; any other value carries out nothing.
  int32_t function = kCopy;
  // Wildcards match files (and links) only, never folders.
  bool files_only = false;
  // Creates the folder that holds `to` (with every missing folder above it)
  // before a copy or move.
  bool create_dest_directories = true;
};

// Carries out `request` on the local file systems without following links
// inside the items: a single item goes into `to` when that is a folder (or
// ends with "/"), else becomes `to`; wildcard matches go into the folder
// `to`, which is created when missing. Deletion is permanent. A folder is
// never copied or moved into itself. Items that fail do not stop the
// others; the answer is ok only when every item was carried out, else it
// lists the reasons. A pattern that matches nothing is no failure.
Status RunShellFileOperation(const ShellFileRequest& request);

}  // namespace kestrum
