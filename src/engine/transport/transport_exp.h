#pragma once

#include <string>

#include "platform/error.h"

namespace kestrum {

// A transport failure: the text the interchange logs after "ERROR : " and a
// code naming the failed step (the numbers the transports have always
// thrown, e.g. 10 packing, 11 unpacking, 12 no mailbox). Thrown by value.
class CvoTransportExp final : public KestrumError {
 public:
  CvoTransportExp(std::string text, int code) : KestrumError(Status::Error(std::move(text), code)) {}

  const std::string& GetText() const { return status().message(); }
  int GetCode() const { return status().code(); }
};

}  // namespace kestrum
