#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace kestrum {

// The one file a cabinet carries, as its entry stores it.
struct CabinetEntry {
  std::string name;       // stored name, a plain base name
  uint64_t size = 0;      // bytes the source holds
  uint16_t dosDate = 0;   // the modification date and time in the stored
  uint16_t dosTime = 0;   // (local, two-second) form
  uint16_t attributes = 0;
  uint16_t setId = 0;
};

// Writes a cabinet of one MSZIP folder holding `entry` to the descriptor
// `out` (at its start), its data read from `in`, exactly `entry.size`
// bytes. Each 32 KiB block is deflated on its own at the fastest level: a
// reader needs nothing of the blocks before it, and so `threads` threads
// (0: as many as suit the machine, at most 4) deflate blocks side by side
// into the same bytes one thread writes. Answers why not when a read or
// write fails, the source ends early, or the entry cannot be stored.
[[nodiscard]] Status WriteMszipCabinet(int in, const CabinetEntry& entry, int out, unsigned threads = 0);

}  // namespace kestrum
