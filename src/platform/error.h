#pragma once

#include <stdexcept>
#include <utility>

#include "platform/status.h"

namespace kestrum {

// The one base of every exception our layers throw: it carries the Status
// that says what failed and why, so a catch site can log it or hand it on
// as a Status without knowing the layer that threw.
class KestrumError : public std::runtime_error {
 public:
  explicit KestrumError(Status status) : std::runtime_error(status.message()), status_(std::move(status)) {}

  const Status& status() const { return status_; }

 private:
  Status status_;
};

}  // namespace kestrum
