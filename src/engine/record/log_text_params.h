#pragma once

#include <cstddef>
#include <memory>

#include "engine/record/param_record.h"

namespace kestrum {

// Parameters of "Write Log": the line's text. 120 bytes.
class CLogTextParams final : public CParamRecord {
 public:
  static constexpr size_t kTextWidth = 120;

  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CLogTextParams>(*this);
  }

  char text[kTextWidth] = {};
};

}  // namespace kestrum
