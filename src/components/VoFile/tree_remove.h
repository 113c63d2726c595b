#pragma once

#include <string>

#include "components/VoFile/operation_failures.h"

namespace kestrum {

// Deletes the file or link at `path`, or the folder there with everything
// below it, for good; a link is removed, never what it points to. Items that
// cannot be deleted are added to *failures (a folder that keeps one of them
// stays too) and the rest is deleted. Answers whether everything went.
bool RemoveTree(const std::string& path, OperationFailures* failures);

}  // namespace kestrum
