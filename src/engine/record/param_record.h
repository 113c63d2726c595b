#pragma once

#include <cstdint>
#include <memory>

namespace kestrum {

class CStateStream;

// Base of every stored settings or parameter record. A derived record's
// stored form is its bases' fields followed by its own; its Load and Save
// answer 0, or 1 when the stream failed (the stream says why and where).
class CParamRecord {
 public:
  virtual ~CParamRecord() = default;

  // Reads the record's stored fields; base: nothing, answers 1.
  virtual int Load(CStateStream& stream) { return 1; }
  // Writes the record's stored fields; base: nothing, answers 1.
  virtual int Save(CStateStream& stream) const { return 1; }
  // A copy of the record with every field, stored or not.
  virtual std::unique_ptr<CParamRecord> Clone() const { return std::make_unique<CParamRecord>(*this); }

  // The configuration type the record was last made or configured with
  // (not stored).
  int32_t configType = 0;
};

}  // namespace kestrum
