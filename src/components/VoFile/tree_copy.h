#pragma once

#include <string>

#include "components/VoFile/operation_failures.h"

namespace kestrum {

// Copies the file, link or folder at `source` to `target`, following no
// link on the way: a link is copied as a link, a file replaces `target`
// only once it is whole and flushed to disk (a crash leaves the old file or
// the new one), and a folder is merged into a folder already at `target`.
// Items that cannot be copied (unreadable, in the way, neither file, folder
// nor link) are added to *failures and the rest is copied. Answers whether
// everything was copied.
bool CopyTree(const std::string& source, const std::string& target, OperationFailures* failures);

}  // namespace kestrum
