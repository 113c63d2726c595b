#pragma once

#include <cstddef>
#include <string>

#include "platform/status.h"

namespace kestrum::console {

// The directories and files a job added in the console gets.
struct JobPaths {
  std::string exchangeDir;  // START/MBoxID/ (with the trailing "/")
  std::string idIndexPath;  // START/MBoxID/kestrum.st
};

// The directory current at start-up, whole; an error naming why it cannot
// be read (a removed directory, for one).
Result<std::string> ReadStartDirectory();

// Composes a new job's paths under `startDir` (no trailing "/" needed).
// Refuses an empty start directory and paths that do not fit a settings
// field of `fieldWidth` bytes (the terminating zero included), naming the
// path, so that nothing is cut.
Result<JobPaths> ComposeJobPaths(const std::string& startDir, int jobId, size_t fieldWidth);

// Makes the exchange directory `dir`; an existing directory is used. Fails,
// naming the path and the reason, when it cannot be made or a file that is
// not a directory has its name.
Status MakeExchangeDirectory(const std::string& dir);

}  // namespace kestrum::console
