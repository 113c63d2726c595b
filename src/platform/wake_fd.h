#pragma once

#include "platform/status.h"

namespace kestrum {

// A signal that poll() can wait on beside file descriptors: an eventfd that
// is readable while set. Set and Clear may be called from any thread.
class WakeFd final {
 public:
  // A cleared signal; ok() tells whether the descriptor could be made.
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  // Why the descriptor could not be made, or ok.
  const Status& status() const { return status_; }
  // Sets the signal; setting it twice is the same as once.
  void Set();
  // Clears the signal; answers whether it was set.
  bool Clear();
  // True while the signal is set; changes nothing.
  bool IsSet() const;
  // The descriptor to poll for POLLIN, -1 when it could not be made.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  Status status_;
};

}  // namespace kestrum
