// How the FTP client reads and quotes what the server answers.
#include <gtest/gtest.h>

#include <string>

#include "fake_ftp_server.h"
#include "vosock_test.h"

namespace kestrum::test {
namespace {

class FtpReplyTest : public FtpClientFixture {
 protected:
  HRESULT Connect(const FakeFtpServer& server) {
    PutText(client_.get(), &IvoFTPClient::put_Address, "127.0.0.1");
    client_->put_Port(static_cast<int16_t>(server.port()));
    PutText(client_.get(), &IvoFTPClient::put_Username, "anonymous");
    PutText(client_.get(), &IvoFTPClient::put_Password, "guest");
    return client_->Connect();
  }
};

// A line that is no reply is quoted up to 80 bytes, cut before a character
// that does not fit whole, never inside it.
TEST_F(FtpReplyTest, AGarbageLineIsQuotedWithoutSplittingACharacter) {
  const std::string head(79, 'a');  // "ä" then takes bytes 80 and 81
  FakeFtpServer server([&](FakeFtpSession& s) {
    s.Login();
    s.Expect("NOOP");
    s.Send(head + "\xC3\xA4" + "tail\r\n");
    s.ReadLine();  // the client hangs up
  });
  ASSERT_EQ(Connect(server), S_OK) << TakeErrorText();
  EXPECT_EQ(client_->KeepLive(), E_FAIL);
  const std::string text = TakeErrorText();
  EXPECT_NE(text.find("\"" + head + "\""), std::string::npos) << text;
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << text;  // no U+FFFD
}

}  // namespace
}  // namespace kestrum::test
