#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/record/param_record.h"

namespace kestrum {

// Parameters of "Execute External Application": program, command line,
// working directory and how long to wait for it. 515 bytes. A new record
// carries configuration type 3.
class CAppExecParams final : public CParamRecord {
 public:
  static constexpr size_t kAppNameWidth = 255;
  static constexpr size_t kCmdLineWidth = 128;
  static constexpr size_t kCurrDirWidth = 128;
  static constexpr size_t kStoredSize = 515;

  CAppExecParams() { configType = 3; }

  int Load(CStateStream& stream) override;
  int Save(CStateStream& stream) const override;
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CAppExecParams>(*this);
  }

  const char* GetAppName() const { return appName; }
  // Answers false when the text was cut to fit (as every text setter).
  bool SetAppName(std::string_view text);
  const char* GetCmdLine() const { return cmdLine; }
  bool SetCmdLine(std::string_view text);
  const char* GetCurrDir() const { return currDir; }
  bool SetCurrDir(std::string_view text);
  int32_t GetTimeout() const { return timeout; }
  void SetTimeout(int32_t ms) { timeout = ms; }

  char appName[kAppNameWidth] = {};
  char cmdLine[kCmdLineWidth] = {};
  char currDir[kCurrDirWidth] = {};
  int32_t timeout = 5000;  // milliseconds
};

}  // namespace kestrum
