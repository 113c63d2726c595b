#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace kestrum {

// A growable array that owns its elements: removing, clearing and destroying
// delete them. Null elements are allowed; an index out of range never
// reaches the storage.
template <typename T>
class CItemArray final {
 public:
  CItemArray() = default;
  CItemArray(const CItemArray&) = delete;
  CItemArray& operator=(const CItemArray&) = delete;
  CItemArray(CItemArray&&) noexcept = default;
  CItemArray& operator=(CItemArray&&) noexcept = default;

  // Number of elements held.
  int GetCount() const { return static_cast<int>(items_.size()); }

  // Element i, or null when i is below 0 or not below the count.
  T* GetAt(int i) const { return InRange(i) ? items_[static_cast<size_t>(i)].get() : nullptr; }

  // Appends p and takes ownership of it.
  void Add(T* p) { items_.emplace_back(p); }
  void Add(std::unique_ptr<T> p) { items_.push_back(std::move(p)); }

  // Inserts p before element i and takes ownership of it; i below 0 inserts
  // first, i above the count appends, so nothing handed over is lost.
  void InsertAt(int i, T* p) { InsertAt(i, std::unique_ptr<T>(p)); }
  void InsertAt(int i, std::unique_ptr<T> p) {
    size_t at = i < 0 ? 0 : (static_cast<size_t>(i) > items_.size() ? items_.size() : static_cast<size_t>(i));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(p));
  }

  // Removes and deletes element i; refuses an index out of range. Answers
  // the count afterwards.
  int RemoveAt(int i) {
    if (InRange(i)) items_.erase(items_.begin() + i);
    return GetCount();
  }

  // Removes element i and hands it to the caller; null when out of range.
  std::unique_ptr<T> TakeAt(int i) {
    if (!InRange(i)) return nullptr;
    std::unique_ptr<T> p = std::move(items_[static_cast<size_t>(i)]);
    items_.erase(items_.begin() + i);
    return p;
  }

  // Deletes every element.
  void RemoveAll() { items_.clear(); }

 private:
  bool InRange(int i) const { return i >= 0 && static_cast<size_t>(i) < items_.size(); }

  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace kestrum
