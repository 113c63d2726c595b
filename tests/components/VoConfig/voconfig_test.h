#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "components/VoConfig/api/ivo_job_number_dlg.h"
#include "components/VoConfig/api/ivo_log_text_dlg.h"
#include "components/VoConfig/api/ivo_transport_dlg.h"
#include "platform/com/com_ptr.h"
#include "support/scoped_registry.h"

namespace kestrum::test {

// A test that creates VoConfig's classes by class id: the library of this
// build, registered by scripts/test or, when run alone, into a registry
// store of the test's own.
class VoConfigTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ComPtr<IvoJobNumberDlg> NewJobNumber();
  ComPtr<IvoLogTextDlg> NewLogText();
  ComPtr<IvoTransportDlg> NewFtpTransport();
  ComPtr<IvoTransportDlg> NewFileTransport();

  std::unique_ptr<ScopedRegistry> ownRegistry_;
};

// The UTF-8 text of a text property.
std::string TextOf(IvoTransportDlg* dlg, HRESULT (IvoTransportDlg::*get)(BSTR*));

}  // namespace kestrum::test
