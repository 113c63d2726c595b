#pragma once

#include <string>
#include <vector>

namespace kestrum {

// The failures of one file operation: every item that could not be copied,
// moved or deleted, each with its reason, so that the operation can go on
// with the other items and still report each one it left undone.
class OperationFailures final {
 public:
  void Add(std::string text) { texts_.push_back(std::move(text)); }
  bool empty() const { return texts_.empty(); }
  size_t count() const { return texts_.size(); }
  const std::vector<std::string>& texts() const { return texts_; }

  // The first few reasons, one per line, and how many more there were.
  std::string Summary() const;

 private:
  std::vector<std::string> texts_;
};

}  // namespace kestrum
