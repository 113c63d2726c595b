#pragma once

#include <cstdint>
#include <memory>

#include "engine/record/param_record.h"

namespace kestrum {

// Parameters of the actions that start or stop another job: the target
// job's id. 4 bytes.
class CJobRefParams final : public CParamRecord {
 public:
  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CJobRefParams>(*this);
  }

  int32_t jobId = 1000;
};

}  // namespace kestrum
