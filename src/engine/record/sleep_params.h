#pragma once

#include <cstdint>
#include <memory>

#include "engine/record/param_record.h"

namespace kestrum {

// Parameters of "Sleep": the pause in milliseconds. 4 bytes.
class CSleepParams final : public CParamRecord {
 public:
  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CSleepParams>(*this);
  }

  int32_t timeout = 1000;  // milliseconds
};

}  // namespace kestrum
