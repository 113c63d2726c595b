#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/status.h"

namespace kestrum {

// Replaces `path` with `bytes` so that a crash leaves either the old file or
// the new one, never a cut one: writes "<path>.tmp-XXXXXX" with `mode`,
// flushes it to disk and renames it over `path`.
Status WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// Opens `path` read-only and reads its status into *status: the descriptor,
// which the caller closes, or why not (nothing is then left open).
Result<int> OpenForReading(const std::string& path, struct stat* status);

// The whole content of `path`; refused when it is larger than `max_bytes`.
Result<std::string> ReadWholeFile(const std::string& path, size_t max_bytes);

}  // namespace kestrum
