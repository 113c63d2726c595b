#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/record/conn_params.h"

namespace kestrum {

// A user job's settings: the database login (address is the data source),
// where the id index and the exchange files live, the two-digit database id,
// the master flag and the database type. Stored form, 676 bytes: the
// connection fields, database id, master, database type, id-index path,
// local exchange directory, reserved text, reserved int.
class CJobSettings final : public CConnParams {
 public:
  static constexpr size_t kIdIndexPathWidth = 128;
  static constexpr size_t kLocalDirWidth = 128;
  static constexpr size_t kReservedTextWidth = 30;
  static constexpr size_t kDatabaseIdWidth = 3;
  static constexpr size_t kStoredSize = 676;

  CJobSettings();

  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CJobSettings>(*this);
  }

  // Copies every field of `other` except the id-index path and the domain.
  void CopyFrom(const CJobSettings& other);

  char idIndexPath[kIdIndexPathWidth] = {};
  char localDir[kLocalDirWidth] = {};
  int32_t reservedInt = 1;
  char reservedText[kReservedTextWidth] = {};
  char databaseId[kDatabaseIdWidth] = {};  // two digits
  int32_t master = 0;
  // 0 ODBC, 1 DAO, 2 OLE DB. A new record says ODBC until its creator sets
  // the job's type.
  int32_t databaseType = 0;
};

}  // namespace kestrum
