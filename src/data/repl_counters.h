#pragma once

#include <string>

#include "platform/status.h"

namespace kestrum {

// The counters one job keeps between runs: "ExchangeSeq", the sequence
// number of the last file applied from each sender (named by its database
// id) and the id counter of each table (named by the table). The data layer
// reads and raises them only through this interface; the job decides where
// they live.
class ReplCounters {
 public:
  virtual ~ReplCounters() = default;

  // Adds `by` to counter `name` (missing counts as 0) in one step no other
  // thread or process can interleave, and answers the sum: the values
  // sum-by+1 .. sum are the caller's.
  [[nodiscard]] virtual Result<int> Increment(const std::string& name, int by) = 0;
  // Counter `name`; 0 when it was never set.
  [[nodiscard]] virtual Result<int> Read(const std::string& name) = 0;
  // Sets counter `name` to `value`.
  [[nodiscard]] virtual Status Write(const std::string& name, int value) = 0;
};

}  // namespace kestrum
