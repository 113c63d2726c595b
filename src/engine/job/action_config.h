#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/record/param_record.h"

namespace kestrum {

// Edits `record` (of configuration type `type`) in its component's settings
// dialog: creates the component by class id, puts the record's values,
// calls Configure and, when it answers S_OK, takes every value back into a
// copy of the record, which it answers; null when the dialog was cancelled.
// `record` itself is never changed. Throws ComponentError, naming
// `kindName`, when the component cannot be created, a call fails, a value
// does not fit the component's 16-bit property or a text taken back does
// not fit its field; the type must be one the action table uses.
std::unique_ptr<CParamRecord> EditParamRecord(int32_t type, const CParamRecord& record, std::string_view kindName);

}  // namespace kestrum
