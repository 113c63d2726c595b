#pragma once

#include <cstddef>
#include <memory>

#include "engine/record/param_record.h"

namespace kestrum {

// Parameters of a wave sound: the wave file. 200 bytes.
class CWaveSoundParams final : public CParamRecord {
 public:
  static constexpr size_t kSoundWidth = 200;

  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CWaveSoundParams>(*this);
  }

  char sound[kSoundWidth] = {};
};

}  // namespace kestrum
