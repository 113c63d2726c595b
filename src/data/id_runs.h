#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrum {

// Positions [begin, end) of a stretch of ascending ids that one range read
// (VOREPL_ID BETWEEN first AND last) finds more cheaply than a list of them.
struct IdRun {
  size_t begin = 0;
  size_t end = 0;
};

// The ids of one database's counter block lie this far apart (counter * 100
// + database id).
inline constexpr int64_t kIdCounterStep = 100;

// Cuts ascending, distinct `ids` into runs of at least `minRows` ids in which
// no two neighbours lie more than `maxGap` apart; ids in no run are left out.
// A range read of a run also meets other rows between its ids (other
// databases' ids, rows not asked for): the caller keeps only the run's own.
[[nodiscard]] std::vector<IdRun> DenseIdRuns(std::span<const int32_t> ids, size_t minRows, int64_t maxGap);

}  // namespace kestrum
