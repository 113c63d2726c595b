#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/Vcomndlg/api/ivo_file_dialog.h"
#include "components/Vcomndlg/api/ivo_login.h"
#include "components/Vcomndlg/api/ivo_wait.h"
#include "platform/com/com_ptr.h"
#include "support/com_text.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum::test {

// A test that creates Vcomndlg's classes by class id from a registry store
// of its own.
class VcomndlgTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ComPtr<IvoLogin> NewLogin();
  ComPtr<IvoWait> NewWait();
  ComPtr<IvoFileDialog> NewFileDialog();

  ScopedRegistry registry_;
  TempDir dir_;
};

}  // namespace kestrum::test
