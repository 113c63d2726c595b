/*
 * Keeps ids in vectors chosen by leading digits, and gives them back through a cursor stored in
 * the set itself. Add does not look for duplicates; Subtract removes them. Since equal ids share a
 * bucket, Subtract can compare two sets bucket by bucket.
 */
#include "data/id_set.h"

#include <algorithm>

namespace kestrum {

int CIdSet::BucketOf(int32_t id) {
  if (id <= 0) return -1;
  while (id >= 100) id /= 10;
  return id;
}

bool CIdSet::Add(int32_t id) {
  int b = BucketOf(id);
  if (b < 0) return false;
  buckets_[b].push_back(id);
  ++total_;
  return true;
}

// Old ids 105, 101, 105 against a current 101 first become 105, 105, then a single 105.
void CIdSet::Subtract(const CIdSet& current) {
  total_ = 0;
  std::vector<int32_t> present;
  std::vector<int32_t> distinct;
  std::vector<bool> given;
  for (int b = 0; b < kBuckets; ++b) {
    std::vector<int32_t>& old = buckets_[b];
    if (old.empty()) continue;
    // A sorted copy per bucket keeps the lookup logarithmic: real ids crowd
    // into a few buckets, so a linear search would be quadratic.
    present = current.buckets_[b];
    std::sort(present.begin(), present.end());
    size_t kept = 0;
    for (int32_t id : old) {
      // Compacts in place: kept never passes the element being read.
      if (!std::binary_search(present.begin(), present.end(), id)) old[kept++] = id;
    }
    old.resize(kept);
    // An id listed twice is reported once, at its first place.
    distinct = old;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // The sizes differ only when the bucket holds duplicates, so the second pass is skipped
    // otherwise.
    if (distinct.size() < old.size()) {
      given.assign(distinct.size(), false);
      kept = 0;
      for (int32_t id : old) {
        size_t at = static_cast<size_t>(std::lower_bound(distinct.begin(), distinct.end(), id) - distinct.begin());
        if (given[at]) continue;
        given[at] = true;
        old[kept++] = id;
      }
      old.resize(kept);
    }
    total_ += static_cast<int>(old.size());
  }
}

void CIdSet::Reset() {
  walk_bucket_ = 0;
  walk_index_ = 0;
}

int32_t CIdSet::Next() {
  // The cursor stays at the end once there, so -1 repeats until Reset. An id added to a bucket
  // already passed is not given.
  while (walk_bucket_ < kBuckets) {
    const std::vector<int32_t>& bucket = buckets_[walk_bucket_];
    if (walk_index_ < bucket.size()) return bucket[walk_index_++];
    ++walk_bucket_;
    walk_index_ = 0;
  }
  return -1;
}

void CIdSet::Clear() {
  for (std::vector<int32_t>& bucket : buckets_) bucket.clear();
  total_ = 0;
}

}  // namespace kestrum
