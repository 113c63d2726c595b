/*
 * Joins the two engine tables into the picker's tree by matching category ids.
 */
#include "console/binding/action_catalogue.h"

#include "engine/actions/action_table.h"

namespace kestrum::console {

std::vector<PickerCategory> ActionCatalogue() {
  std::vector<PickerCategory> categories;
  const auto types = ActionTypes();
  for (const ActionCategory& category : ActionCategories()) {
    PickerCategory entry{category.id, category.name, {}};
    for (size_t row = 0; row < types.size(); ++row) {
      if (types[row].category == category.id) {
        // The row is the kind's index in the whole action table, not its place within the
        // category.
        entry.kinds.push_back(PickerKind{static_cast<int>(row), types[row].id, types[row].name});
      }
    }
    categories.push_back(std::move(entry));
  }
  return categories;
}

}  // namespace kestrum::console
