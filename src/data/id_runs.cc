#include "data/id_runs.h"

namespace kestrum {

std::vector<IdRun> DenseIdRuns(std::span<const int32_t> ids, size_t minRows, int64_t maxGap) {
  std::vector<IdRun> runs;
  size_t begin = 0;
  for (size_t i = 1; i <= ids.size(); ++i) {
    // 64-bit: the gap between two 32-bit ids may not fit 32 bits.
    if (i < ids.size() && static_cast<int64_t>(ids[i]) - ids[i - 1] <= maxGap) continue;
    if (i - begin >= minRows && i > begin) runs.push_back({begin, i});
    begin = i;
  }
  return runs;
}

}  // namespace kestrum
