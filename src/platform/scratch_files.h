#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrum {

// Scratch files are written under a name of their own and renamed into
// place once whole. A writer that is killed leaves its scratch file behind;
// the next writer of the same kind removes it. A living writer keeps its
// scratch file locked, so that it is never taken for a left-over.

// Locks the open scratch file `fd` for as long as it stays open (the lock
// goes with the descriptor, also when the process dies). False when the
// lock cannot be taken.
bool LockScratchFile(int fd);

// Removes every regular file of directory `dir` whose name `isScratch`
// accepts and that no writer holds locked; links and other kinds of files
// are left alone. Answers how many were removed.
int RemoveAbandonedScratchFiles(const std::string& dir,
                                const std::function<bool(std::string_view name)>& isScratch);

}  // namespace kestrum
