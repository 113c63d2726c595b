// Times CIdSet::Subtract on an export-sized table: 200,000 ids of the last
// export against 200,000 current ids, all in buckets 10 to 19 as real ids
// (a counter followed by a two-digit database id) crowd together.
// Usage: id_set_subtract_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <random>
#include <vector>

#include "data/id_set.h"

int main(int argc, char** argv) {
  using kestrum::CIdSet;
  const int kIds = 200000;
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (rounds < 1) rounds = 1;

  // Counters 10,000 to 19,999,xxx with database id 07: eight-digit ids
  // starting with 1, so buckets 10 to 19. A tenth of the old rows were
  // deleted and as many new ones added since.
  std::mt19937 rng(42);
  std::vector<int32_t> old_ids;
  for (int i = 0; i < kIds; ++i) old_ids.push_back((100000 + i * 3) * 100 + 7);
  std::vector<int32_t> current_ids;
  for (int i = 0; i < kIds; ++i) {
    if (i % 10 == 0) current_ids.push_back((100000 + kIds * 3 + i) * 100 + 7);
    else current_ids.push_back(old_ids[static_cast<size_t>(i)]);
  }
  std::shuffle(current_ids.begin(), current_ids.end(), rng);

  double best_ms = 1e9;
  int deleted = 0;
  for (int r = 0; r < rounds; ++r) {
    CIdSet old_set;
    CIdSet current;
    for (int32_t id : old_ids) old_set.Add(id);
    for (int32_t id : current_ids) current.Add(id);
    auto start = std::chrono::steady_clock::now();
    old_set.Subtract(current);
    auto end = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(end - start).count();
    if (ms < best_ms) best_ms = ms;
    deleted = old_set.Total();
  }
  std::printf("Subtract of %d old ids against %d current ids: %.2f ms (best of %d), %d deleted\n",
              kIds, kIds, best_ms, rounds, deleted);
  return deleted == kIds / 10 ? 0 : 1;
}
