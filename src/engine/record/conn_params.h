#pragma once

#include <cstddef>
#include <memory>

#include "engine/record/param_record.h"

namespace kestrum {

// Connection parameters shared by the dial-up and transport records and the
// job settings. Stored form, 375 bytes: user name, password, address, domain.
// The password is stored as plain text: the format holds it so, which is why
// documents are written readable by their owner only.
class CConnParams : public CParamRecord {
 public:
  static constexpr size_t kUserNameWidth = 30;
  static constexpr size_t kPasswordWidth = 30;
  static constexpr size_t kAddressWidth = 255;
  static constexpr size_t kDomainWidth = 60;
  static constexpr size_t kStoredSize = 375;

  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CConnParams>(*this);
  }

  char userName[kUserNameWidth] = {};
  char password[kPasswordWidth] = {};
  // Dial-up: phonebook entry; FTP: host; file transport: mailbox path;
  // job settings: the data source.
  char address[kAddressWidth] = {};
  // Only the dial-up records use it.
  char domain[kDomainWidth] = {};
};

}  // namespace kestrum
