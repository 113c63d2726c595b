#pragma once

#include <cstdint>
#include <memory>

#include "engine/record/param_record.h"

namespace kestrum {

// Parameters of "Beep". 8 bytes: frequency, then duration.
class CBeepParams final : public CParamRecord {
 public:
  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CBeepParams>(*this);
  }

  int32_t frequency = 100;  // Hz
  int32_t duration = 1000;  // milliseconds
};

}  // namespace kestrum
