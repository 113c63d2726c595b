#pragma once

#include <optional>
#include <string>

#include "platform/com/guid.h"

namespace kestrum {

// The error information a failed component call leaves for its caller.
struct ErrorRecord {
  Guid guid;
  std::u16string source;
  std::u16string description;
};

// The calling thread's error slot. It lives in one shared library of its
// own, so that a component library and the program that calls it, each with
// its own copy of the runtime, see the same slot.

// Replaces the thread's record (nullopt empties the slot).
void StoreThreadErrorRecord(std::optional<ErrorRecord> record);
// Hands over the thread's record and empties the slot.
std::optional<ErrorRecord> TakeThreadErrorRecord();

}  // namespace kestrum
