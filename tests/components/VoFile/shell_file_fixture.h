#pragma once

#include <string>

#include "support/temp_dir.h"
#include "vofile_test.h"

namespace kestrum::test {

// One voShellFile and a directory of real files to run it on.
class ShellFileFixture : public VoFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the properties and runs Execute; the reason of a failure is left
  // in error_.
  HRESULT Run(int16_t function, const std::string& from, const std::string& to,
              int32_t files_only = 0, int32_t create_dest = 1);
  // dir_.File(name).
  std::string At(const std::string& name) const { return dir_.File(name); }

  ComPtr<IvoShellFile> shell_;
  TempDir dir_;
  std::string error_;
};

}  // namespace kestrum::test
