#pragma once

#include <string>

#include "components/VoFile/operation_failures.h"

namespace kestrum {

// Moves the file, link or folder at `source` to `target`, following no link
// on the way. Within one file system the item is renamed (a file replaces a
// file of that name; a folder is merged into a folder already there). Across
// file systems it is copied, flushed to disk, and only then deleted at its
// source; a source whose copy was not whole stays where it was. Items that
// cannot be moved are added to *failures and the rest is moved. Answers
// whether everything was moved.
bool MoveTree(const std::string& source, const std::string& target, OperationFailures* failures);

}  // namespace kestrum
