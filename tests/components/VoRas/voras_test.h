#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/VoRas/api/ivo_ras_conn.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "support/fake_dialup.h"
#include "support/scoped_registry.h"

namespace kestrum::test {

// Where the build put VoRas and the pppd stand-in.
inline const char kVoRasPath[] = KESTRUM_VORAS_PATH;
inline const char kFakePppdPath[] = KESTRUM_FAKE_PPPD_PATH;

// A test that creates VoRas's class from a registry store of its own, whose
// dial-up settings point at the stand-in pppd and directories of the test.
class VoRasTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new connection created by class identifier, with Entry `entry`.
  ComPtr<IvoRasConn> NewConn(const std::string& entry = "");

  ScopedRegistry registry_;
  std::unique_ptr<FakeDialup> dialup_;
};

// Puts `text` into a text property.
HRESULT PutText(IvoRasConn* conn, HRESULT (IvoRasConn::*put)(BSTR), std::string_view text);
// The value of a text property.
std::string GetText(IvoRasConn* conn, HRESULT (IvoRasConn::*get)(BSTR*));

}  // namespace kestrum::test
