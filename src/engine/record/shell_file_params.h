#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/record/param_record.h"

namespace kestrum {

// Parameters of a shell file operation. 412 bytes: from, to, show-dialog,
// files-only, create-destination-directories; the function is not stored.
class CShellFileParams final : public CParamRecord {
 public:
  static constexpr size_t kPathWidth = 200;
  static constexpr size_t kStoredSize = 412;

  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CShellFileParams>(*this);
  }

  char from[kPathWidth] = {};
  char to[kPathWidth] = {};
  int32_t showDialog = 0;
  int32_t filesOnly = 0;
  int32_t createDestDirectories = 1;
  int32_t function = 1;  // 1 copy, 2 move, 3 delete; not stored
};

}  // namespace kestrum
