#pragma once

#include <cstdint>
#include <memory>

#include "engine/record/conn_params.h"

namespace kestrum {

// Dial-up connect and disconnect parameters: the connection fields (address
// is the phonebook entry) and whether to show the dial dialog. 379 bytes.
class CRasParams final : public CConnParams {
 public:
  static constexpr size_t kStoredSize = 379;

  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CRasParams>(*this);
  }

  int32_t showDialog = 1;
};

}  // namespace kestrum
