#include "dialog_test.h"

#include "platform/com/class_registration.h"
#include "platform/com/error_info.h"

namespace kestrum::test {

void DialogTest::SetUp() {
  ASSERT_EQ(CoInitialize(), S_OK);
  // A store of the test's own: the dial-up tests write settings into it.
  ownRegistry_ = std::make_unique<ScopedRegistry>();
  for (const char* path : {KESTRUM_VOSOUND_PATH, KESTRUM_VOEXEC_PATH, KESTRUM_VORAS_PATH, KESTRUM_VOSOCK_PATH,
                           KESTRUM_VOFILE_PATH}) {
    std::string why;
    ASSERT_EQ(CallRegistrationEntry(path, false, &why), S_OK) << path << ": " << why << TakeErrorText();
  }
}

void DialogTest::TearDown() { CoUninitialize(); }

}  // namespace kestrum::test
