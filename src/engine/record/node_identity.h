#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/record/param_record.h"

namespace kestrum {

// The identity of a node: id, name, flags, period and retry rule. The stored
// form (70 bytes) is id, name, reserved, start-on-load, run-on-load, period;
// the retry delay and count are not stored.
class CNodeIdentity : public CParamRecord {
 public:
  static constexpr size_t kNameWidth = 50;
  static constexpr size_t kStoredSize = 70;

  CNodeIdentity();

  // Writes the stored form; answers 0 when not even the id could be written.
  int Save(CStateStream& stream) const override;
  // Reads the stored form; answers 0 when not even the id could be read.
  int Load(CStateStream& stream) override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CNodeIdentity>(*this);
  }

  int32_t GetId() const { return id; }
  void SetId(int32_t value) { id = value; }
  // The name field itself.
  const char* GetName() const { return name; }
  // Copies `text` into the name field (49 bytes at most, cut between characters).
  void SetName(std::string_view text);

  int32_t id = 0;
  char name[kNameWidth];
  int32_t reserved = 0;
  int32_t startOnLoad = 1;
  int32_t runOnLoad = 0;
  int32_t period = -1;  // milliseconds; -1: no periodic wake-up
  int32_t retryDelay = 5000;  // milliseconds
  int32_t retryCount = 0;
};

}  // namespace kestrum
