#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace kestrum {

// The names in folder `path`, "." and ".." left out, sorted so that an
// operation goes through them in a stable order; why not when the folder
// cannot be read.
Result<std::vector<std::string>> ListFolder(const std::string& path);

}  // namespace kestrum
