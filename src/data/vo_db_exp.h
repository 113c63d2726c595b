#pragma once

#include <string>

#include "platform/error.h"

namespace kestrum {

// The data layer's error: what failed and why, and the number of the
// operation that raised it (1 connect, 11 giving ids, 12 opening the changed
// rows, 14 applying a section, 16 reading ids or writing rows). Thrown by
// value; the engine logs Text().
class CvoDBExp final : public KestrumError {
 public:
  CvoDBExp(std::string text, int code) : KestrumError(Status::Error(std::move(text), code)) {}

  const std::string& Text() const { return status().message(); }
  int Code() const { return status().code(); }
};

}  // namespace kestrum
