/*
 * Checks how a list of ids is cut into runs, given as pairs of begin and end positions in the list
 * with the end excluded. A gap above the limit starts a new run, and runs with too few rows are
 * left out.
 */
#include "data/id_runs.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

using Runs = std::vector<std::pair<size_t, size_t>>;

Runs Cut(const std::vector<int32_t>& ids, size_t minRows, int64_t maxGap) {
  Runs runs;
  for (const IdRun& r : DenseIdRuns(ids, minRows, maxGap)) runs.emplace_back(r.begin, r.end);
  return runs;
}

TEST(IdRuns, CutsWhereNeighboursLieTooFarApartAndDropsShortRuns) {
  struct Case {
    const char* what;
    std::vector<int32_t> ids;
    size_t minRows;
    Runs runs;
  };
  // With the limit of 300 used below, 102 to 402 stays together, while 202 to 503, a gap of 301,
  // is cut.
  const Case cases[] = {
      {"none", {}, 1, {}},
      {"one id", {102}, 1, {{0, 1}}},
      {"one id, runs of two", {102}, 2, {}},
      {"a counter block", {102, 202, 302, 402}, 2, {{0, 4}}},
      {"gaps up to the limit", {102, 402, 702}, 2, {{0, 3}}},
      {"a gap past the limit", {102, 202, 503, 603}, 2, {{0, 2}, {2, 4}}},
      {"a short run between", {102, 202, 1000, 5000, 5100}, 2, {{0, 2}, {3, 5}}},
      {"two databases interleaved", {101, 102, 201, 202}, 4, {{0, 4}}},
      // The gap of the extremes does not fit 32 bits.
      {"far apart", {-2147483647, 2147483647}, 1, {{0, 1}, {1, 2}}},
      {"at the top", {2147483447, 2147483547, 2147483647}, 3, {{0, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Cut(c.ids, c.minRows, 300), c.runs) << c.what;
}

}  // namespace
}  // namespace kestrum
