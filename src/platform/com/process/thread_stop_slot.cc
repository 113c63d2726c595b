#include "platform/com/thread_stop_slot.h"

#include <utility>

namespace kestrum {
namespace {

// Plain data, never an object of a library that may be unloaded meanwhile.
thread_local int slot = -1;

}  // namespace

int SetThreadStopFd(int fd) { return std::exchange(slot, fd); }

int ThreadStopFd() { return slot; }

}  // namespace kestrum
