#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/status.h"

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

// A lookup's ids read as one range of the id's index: a run of at least
// kIdRangeMinRows ids, neighbours at most three counter values apart. A
// range that holds more than kIdRangeShare times the run's ids (other
// databases' rows between them) is read again as a list.
inline constexpr size_t kIdRangeMinRows = 64;
inline constexpr int64_t kIdRangeMaxGap = 3 * kIdCounterStep;
inline constexpr size_t kIdRangeShare = 2;

// Reads the dense runs of ascending, distinct `ids` by ranges: for each run,
// `readRange(run, most)` reads the stored rows of ids[run.begin] to
// ids[run.end - 1], at most `most` + 1 of them, keeps those of the run's own
// ids and answers whether the range was crowded (held more than `most`:
// then it keeps nothing). Answers the ids left to look up as a list: those
// in no run and those of crowded runs; or the first failure of readRange.
template <typename ReadRange>
[[nodiscard]] Result<std::vector<int32_t>> ReadDenseIdRuns(std::span<const int32_t> ids, ReadRange&& readRange) {
  std::vector<int32_t> listed;
  size_t next = 0;  // the first id not yet in a run or the list
  for (const IdRun& run : DenseIdRuns(ids, kIdRangeMinRows, kIdRangeMaxGap)) {
    listed.insert(listed.end(), ids.begin() + next, ids.begin() + run.begin);
    next = run.end;
    Result<bool> crowded = readRange(run, kIdRangeShare * (run.end - run.begin));
    if (!crowded.ok()) return crowded.status();
    if (*crowded) listed.insert(listed.end(), ids.begin() + run.begin, ids.begin() + run.end);
  }
  listed.insert(listed.end(), ids.begin() + next, ids.end());
  return listed;
}

}  // namespace kestrum
