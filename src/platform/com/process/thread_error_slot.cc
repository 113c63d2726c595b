#include "platform/com/thread_error_slot.h"

#include <utility>

namespace kestrum {
namespace {

// Plain data, never an object of a library that may be unloaded meanwhile.
thread_local std::optional<ErrorRecord> slot;

}  // namespace

void StoreThreadErrorRecord(std::optional<ErrorRecord> record) { slot = std::move(record); }

std::optional<ErrorRecord> TakeThreadErrorRecord() { return std::exchange(slot, std::nullopt); }

}  // namespace kestrum
