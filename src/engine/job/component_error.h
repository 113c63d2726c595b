#pragma once

#include <utility>

#include "platform/com/hresult.h"
#include "platform/error.h"

namespace kestrum {

// A component that an action's configuration needs failed or could not be
// created: the message names the action kind, the class and the call, and
// carries the component's own error text; hr() is the failing answer.
class ComponentError final : public KestrumError {
 public:
  ComponentError(Status status, HRESULT hr) : KestrumError(std::move(status)), hr_(hr) {}

  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace kestrum
