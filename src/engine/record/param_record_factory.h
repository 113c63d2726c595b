#pragma once

#include <cstdint>
#include <memory>

#include "engine/record/param_record.h"

namespace kestrum {

// A new parameter record of the kind `configType` selects, with its
// defaults and carrying that configuration type; null for a type that has
// no record.
std::unique_ptr<CParamRecord> CreateParamRecord(int32_t configType);

}  // namespace kestrum
