/*
 * Checks VoConfig's objects without opening a dialog: their defaults, the interfaces they refuse,
 * and how Configure answers when no wxWidgets application exists. That last check needs wxTheApp
 * to be null, so it cannot follow a test that leaves the toolkit running in the same process.
 */
#include <wx/app.h>

#include "platform/com/com_runtime.h"
#include "voconfig_test.h"

namespace kestrum::test {
namespace {

TEST_F(VoConfigTest, NewObjectsHoldTheDefaults) {
  auto job = NewJobNumber();
  ASSERT_TRUE(job);
  // Starting from 0 makes sure that the 1000 below was written by the getter.
  int16_t id = 0;
  EXPECT_EQ(job->get_JobId(&id), S_OK);
  EXPECT_EQ(id, 1000);

  auto log = NewLogText();
  ASSERT_TRUE(log);
  BString text;
  EXPECT_EQ(log->get_Text(text.Receive()), S_OK);
  ASSERT_NE(text.get(), nullptr) << "an unset text reads as empty, never null";
  EXPECT_EQ(text.Utf8(), "");

  auto ftp = NewFtpTransport();
  ASSERT_TRUE(ftp);
  EXPECT_EQ(TextOf(ftp.get(), &IvoTransportDlg::get_Password), "");
}

TEST_F(VoConfigTest, EachClassAnswersOnlyItsOwnInterface) {
  auto ftp = NewFtpTransport();
  ASSERT_TRUE(ftp);
  ComPtr<IUnknown> other;
  // The FTP and file transports share the C++ type IvoTransportDlg but have separate interface
  // ids, so an FTP object has to refuse the file transport's id.
  EXPECT_EQ(ftp->QueryInterface(IID_IvoFileTransportDlg, other.ReceiveVoid()), E_NOINTERFACE);
  EXPECT_EQ(ftp->QueryInterface(IID_IvoLogTextDlg, other.ReceiveVoid()), E_NOINTERFACE);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"VoConfig.voFileTransportDlg.1", &clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_voFileTransportDlg);
}

// A process without the toolkit (the test driver, a job run without the
// console) shows no dialog: Configure answers as a cancel, changing nothing.
TEST_F(VoConfigTest, WithoutTheToolkitConfigureIsACancel) {
  ASSERT_EQ(wxTheApp, nullptr) << "this test must run in a process of its own";
  auto job = NewJobNumber();
  ASSERT_EQ(job->put_JobId(1234), S_OK);
  EXPECT_EQ(job->Configure(), S_FALSE);
  int16_t id = 0;
  EXPECT_EQ(job->get_JobId(&id), S_OK);
  EXPECT_EQ(id, 1234);

  auto log = NewLogText();
  EXPECT_EQ(log->Configure(), S_FALSE);
  for (auto transport : {NewFtpTransport(), NewFileTransport()}) {
    BString pw = BString::FromUtf8("pw");
    // The password is set first so that a Configure which cleared or replaced it would show up
    // below.
    ASSERT_EQ(transport->put_Password(pw.get()), S_OK);
    EXPECT_EQ(transport->Configure(), S_FALSE);
    EXPECT_EQ(TextOf(transport.get(), &IvoTransportDlg::get_Password), "pw");
  }
}

}  // namespace
}  // namespace kestrum::test
