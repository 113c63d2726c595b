#pragma once

#include <vector>

#include "console/logic/job_draft.h"

namespace kestrum::console {

// The action kinds of the action table under their categories, both in
// table order; a category no kind names is left out.
std::vector<PickerCategory> ActionCatalogue();

}  // namespace kestrum::console
