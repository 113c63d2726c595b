#include "components/VoFile/operation_failures.h"

namespace kestrum {

std::string OperationFailures::Summary() const {
  // An error text is read by a user: a handful of reasons say what to fix.
  constexpr size_t kShown = 5;
  std::string out;
  for (size_t i = 0; i < texts_.size() && i < kShown; ++i) {
    if (i) out += '\n';
    out += texts_[i];
  }
  if (texts_.size() > kShown)
    out += "\n(and " + std::to_string(texts_.size() - kShown) + " more failures)";
  return out;
}

}  // namespace kestrum
