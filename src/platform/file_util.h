#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/status.h"

namespace kestrum {

// Replaces `path` with `bytes` so that a crash leaves either the old file or
// the new one, never a cut one: writes "<path>.tmp-XXXXXX" with `mode`,
// flushes it to disk and renames it over `path`.
Status WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// The whole content of `path`; refused when it is larger than `max_bytes`.
Result<std::string> ReadWholeFile(const std::string& path, size_t max_bytes);

}  // namespace kestrum
