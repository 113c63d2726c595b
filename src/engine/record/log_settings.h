#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/record/param_record.h"

namespace kestrum {

// The activity log's settings: file name, size limit and whether the file
// lives in the temporary directory. 136 bytes, in that order.
class CLogSettings final : public CParamRecord {
 public:
  static constexpr size_t kFileNameWidth = 128;
  static constexpr size_t kStoredSize = 136;

  CLogSettings();

  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CLogSettings>(*this);
  }

  char fileName[kFileNameWidth] = {};
  int32_t sizeLimit = 600;  // KB
  int32_t inTempDirectory = 1;
};

}  // namespace kestrum
