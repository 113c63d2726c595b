#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/VoExec/api/ivo_app_exec.h"
#include "components/VoExec/api/ivo_sleep.h"
#include "platform/com/com_ptr.h"
#include "support/scoped_registry.h"

namespace kestrum::test {

// Where the build put VoExec and the probe program.
inline const char kVoExecPath[] = KESTRUM_VOEXEC_PATH;
inline const char kProbePath[] = KESTRUM_EXEC_PROBE_PATH;

// A test that creates VoExec's classes by class identifier. It uses the
// registration that scripts/test made, or registers the built library into
// a store of its own when run without it.
class VoExecTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ComPtr<IvoAppExec> NewAppExec();
  ComPtr<IvoSleep> NewSleep();

  std::unique_ptr<ScopedRegistry> ownRegistry_;
};

// What the probe program reported of its start (see probe/exec_probe.cc).
struct ProbeReport {
  int pid = -1;
  std::string cwd;
  std::vector<int> fds;
  std::string stdinKind;
  std::vector<std::string> args;
};

// Parses the report at `path`; false (with a test failure) when it is missing
// or malformed.
bool ReadProbeReport(const std::string& path, ProbeReport* report);

// True while process `pid` exists, a zombie included.
bool ProcessExists(int pid);
// True when process `pid` has ended but was not reaped.
bool IsZombie(int pid);

}  // namespace kestrum::test
