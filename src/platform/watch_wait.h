#pragma once

#include <span>

#include "platform/dir_watch.h"
#include "platform/wake_fd.h"

namespace kestrum {

// How WaitForChange ended.
struct WatchWaitResult {
  enum class Kind {
    kChanged,  // watches[index] saw a change of its class
    kLost,     // watches[index]'s directory went away
    kWoken,    // the wake signal was set (left set)
    kTimeout,  // the time limit passed
    kFailed,   // poll() failed for another reason than an interruption
  };
  Kind kind;
  int index = -1;
};

// Waits at most `timeoutMs` (negative: no limit) until one of `watches` sees
// a change of its class or loses its directory, or `wake` is set. Null
// watches are skipped. When several are ready, the first in list order wins,
// and any watch wins over the wake signal.
WatchWaitResult WaitForChange(std::span<DirWatch* const> watches, const WakeFd& wake,
                              int timeoutMs);

}  // namespace kestrum
