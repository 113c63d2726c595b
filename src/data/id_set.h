#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrum {

// A set of VOREPL_ID values kept in 100 buckets by their leading digits, read
// back bucket by bucket and within a bucket in the order of adding. Only
// positive ids are stored: 0 marks a row without id, and -1 ends the walk.
class CIdSet final {
 public:
  static constexpr int kBuckets = 100;

  CIdSet() = default;

  // The bucket of a positive id: the id itself below 10, else its two
  // leading decimal digits (7 -> 7, 105 -> 10, 995 -> 99); -1 for id <= 0.
  static int BucketOf(int32_t id);

  // Appends `id` to its bucket. Answers false, storing nothing, for id <= 0.
  bool Add(int32_t id);

  // Called on the old ids with the current ids: keeps exactly the old ids
  // that `current` lacks, each once, in their order. Total() then counts them.
  void Subtract(const CIdSet& current);

  // Starts a walk with Next().
  void Reset();
  // The next id of the walk, or -1 when every id has been given.
  int32_t Next();

  // Forgets every id; the walk is not moved.
  void Clear();

  // Number of ids held, which is the number that a walk gives.
  int Total() const { return total_; }

 private:
  std::vector<int32_t> buckets_[kBuckets];
  int total_ = 0;
  int walk_bucket_ = 0;
  size_t walk_index_ = 0;
};

}  // namespace kestrum
