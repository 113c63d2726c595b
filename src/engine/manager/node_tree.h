#pragma once

#include <cstdint>
#include <string>

namespace kestrum {

// A handle of an item in the console's tree; 0 is no item.
using TreeItem = std::intptr_t;

// Image indexes the job manager gives the tree items it makes.
inline constexpr int kImageNode = 1;
inline constexpr int kImageNodeStopRequested = 7;
inline constexpr int kImageAction = 8;
// An action item's data is its index plus this.
inline constexpr long kActionItemDataBase = 100;

// The console's tree as the job manager binds it: the items of nodes and
// actions. Calls carry copies of the values and never come while the
// application lock is held. InsertItem comes from the thread that adds nodes
// (the console's); DeleteItem may also come from the terminator's thread and
// must then not wait for the console's thread.
class NodeTree {
 public:
  virtual ~NodeTree() = default;

  // Adds an item as the last child of `parent` with `text`, `image` (also
  // its selected image) and item data `data`; answers the new item.
  virtual TreeItem InsertItem(TreeItem parent, const std::string& text, int image, long data) = 0;
  // Deletes `item` with its children.
  virtual void DeleteItem(TreeItem item) = 0;
  // Sets the item data of `item`.
  virtual void SetItemData(TreeItem item, long data) = 0;
  // Expands `item`.
  virtual void ExpandItem(TreeItem item) = 0;
};

}  // namespace kestrum
