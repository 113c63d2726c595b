#pragma once

#include <cstdint>
#include <vector>

#include "engine/record/param_record.h"
#include "engine/record/state_stream.h"

namespace kestrum {

// A stored list of plain entries: an int32 count, then the entries. Entry
// gives its stored size, a name for error texts, and Load and Save.
template <typename Entry>
class CRecordList : public CParamRecord {
 public:
  int GetCount() const { return static_cast<int>(entries_.size()); }
  // The entry at `i`, or null when `i` is out of range.
  Entry* GetAt(int i) { return InRange(i) ? &entries_[i] : nullptr; }
  const Entry* GetAt(int i) const { return InRange(i) ? &entries_[i] : nullptr; }
  // Appends `entry`; the list keeps its own copy.
  void Add(const Entry& entry) { entries_.push_back(entry); }
  // Removes the entry at `i`, keeping the others in order; answers 1 and
  // changes nothing when `i` is out of range.
  int RemoveAt(int i) {
    if (!InRange(i)) return 1;
    entries_.erase(entries_.begin() + i);
    return 0;
  }
  void RemoveAll() { entries_.clear(); }

  // Appends the stored entries to those the list holds. A count the bytes
  // left cannot hold fails before any entry is made.
  int Load(CStateStream& stream) override {
    int32_t count = 0;
    if (!stream.ReadCount(&count, Entry::kStoredSize, Entry::kCountName)) return 1;
    for (int32_t i = 0; i < count; ++i) {
      Entry entry;
      if (entry.Load(stream) != 0) return 1;
      entries_.push_back(entry);
    }
    return 0;
  }

  int Save(CStateStream& stream) const override {
    stream.WriteInt(static_cast<int32_t>(entries_.size()));
    for (const Entry& entry : entries_) entry.Save(stream);
    return 0;
  }

 protected:
  bool InRange(int i) const { return i >= 0 && static_cast<size_t>(i) < entries_.size(); }

  std::vector<Entry> entries_;
};

}  // namespace kestrum
