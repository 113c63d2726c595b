#pragma once

#include <cstddef>
#include <memory>

#include "engine/record/conn_params.h"

namespace kestrum {

// Parameters of a transport: the connection fields (address is the server
// or the mailbox share) and the remote mailbox directory. 503 bytes.
class CTransportParams : public CConnParams {
 public:
  static constexpr size_t kRemoteDirectoryWidth = 128;
  static constexpr size_t kStoredSize = 503;

  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  // Each transport copies as its own kind.
  std::unique_ptr<CParamRecord> Clone() const override = 0;

  char remoteDirectory[kRemoteDirectoryWidth] = {};
};

// Parameters of "FTP Transport".
class CFTPTransportParams final : public CTransportParams {
 public:
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CFTPTransportParams>(*this);
  }
};

// Parameters of "File Transport".
class CFileTransportParams final : public CTransportParams {
 public:
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CFileTransportParams>(*this);
  }
};

}  // namespace kestrum
