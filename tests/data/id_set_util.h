#pragma once

#include <cstdint>
#include <vector>

#include "data/id_set.h"

namespace kestrum::test {

// A set holding `ids`, added in their order.
inline CIdSet Ids(const std::vector<int32_t>& ids) {
  CIdSet s;
  for (int32_t id : ids) s.Add(id);
  return s;
}

// The ids that a walk of `s` gives, in its order.
inline std::vector<int32_t> Walk(CIdSet& s) {
  std::vector<int32_t> out;
  s.Reset();
  for (int32_t id = s.Next(); id != -1; id = s.Next()) out.push_back(id);
  return out;
}

}  // namespace kestrum::test
