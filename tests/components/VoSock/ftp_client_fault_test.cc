// The FTP client against a scripted server, for the faults a real server
// does not make on demand: replies split or joined, garbage, silence, odd
// PASV replies and listings, and transfers cut short.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "fake_ftp_server.h"
#include "support/temp_dir.h"
#include "vosock_test.h"

namespace kestrum::test {
namespace {

class FtpClientFaultTest : public FtpClientFixture {
 protected:
  // Points the client at `server` with the login that Login() expects.
  HRESULT Connect(const FakeFtpServer& server) {
    PutText(client_.get(), &IvoFTPClient::put_Address, "127.0.0.1");
    client_->put_Port(static_cast<int16_t>(server.port()));
    PutText(client_.get(), &IvoFTPClient::put_Username, "anonymous");
    PutText(client_.get(), &IvoFTPClient::put_Password, "guest");
    return client_->Connect();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    int16_t count = 0;
    client_->GetFileCount(&count);
    for (int16_t i = 0; i < count; ++i) {
      uint8_t name[43];
      client_->GetFileName(name, i);
      names.push_back(reinterpret_cast<char*>(name));
    }
    return names;
  }
};

TEST_F(FtpClientFaultTest, RepliesAreReadWholeHoweverTheyAreSplitOrJoined) {
  FakeFtpServer server([](FakeFtpSession& s) {
    // A multi-line greeting, cut inside its lines.
    s.Send("220-Welcome\r\n220-to the");
    s.Pause(100);
    s.Send(" fake\r\n22");
    s.Pause(100);
    s.Send("0 ready\r\n");
    s.Expect("USER anonymous");
    s.Send("33");
    s.Pause(100);
    s.Send("1 Password please\r\n");
    s.Expect("PASS guest");
    s.Send("230 Logged in\r\n");
    // Two replies in one write: each answers its own command.
    s.Expect("NOOP");
    s.Send("200 first\r\n200 second\r\n");
    s.Expect("NOOP");
    s.Expect("DELE a.cab");
    s.Send("550-No such file\r\n550-really\r\n550 none\r\n");
    s.Expect("NOOP");
    s.Send("200 ok\n");  // a bare LF ends a line too
    s.Expect("QUIT");
    s.Send("221 Bye\r\n");
  });
  ASSERT_EQ(Connect(server), S_OK) << TakeErrorText();
  EXPECT_EQ(client_->KeepLive(), S_OK);
  EXPECT_EQ(client_->KeepLive(), S_OK);
  EXPECT_EQ(Call(&IvoFTPClient::DeleteFile, "a.cab"), E_ABORT);
  EXPECT_EQ(TakeErrorText(), "No such file");
  EXPECT_EQ(client_->KeepLive(), S_OK);
  EXPECT_EQ(client_->Disconnect(), S_OK);
}

TEST_F(FtpClientFaultTest, GarbageOrAClosedConnectionFailsTheCall) {
  FakeFtpServer server([](FakeFtpSession& s) {
    s.Login();
    s.Expect("NOOP");
    s.Send("hello there\r\n");
    s.ReadLine();  // the client hangs up
  });
  ASSERT_EQ(Connect(server), S_OK);
  EXPECT_EQ(client_->KeepLive(), E_FAIL);
  EXPECT_NE(TakeErrorText().find("hello there"), std::string::npos);
  EXPECT_EQ(client_->IsConnected(), S_FALSE);
  server.Join();

  FakeFtpServer closing([](FakeFtpSession& s) {
    s.Login();
    s.Expect("CWD /mbox");
    s.Close();
  });
  ASSERT_EQ(Connect(closing), S_OK);
  EXPECT_EQ(Call(&IvoFTPClient::ChangeDir, "/mbox"), E_FAIL);
  EXPECT_NE(TakeErrorText().find("closed the connection"), std::string::npos);
  EXPECT_EQ(client_->IsConnected(), S_FALSE);
  // Nothing is written to the dead connection; the process lives on.
  EXPECT_EQ(client_->KeepLive(), E_FAIL);
}

TEST_F(FtpClientFaultTest, SilenceFailsTheCallAfterTheWaitTime) {
  FakeFtpServer server([](FakeFtpSession& s) {
    s.Login();
    s.Expect("NOOP");
    s.ReadLine();  // says nothing until the client gives up
  });
  ASSERT_EQ(Connect(server), S_OK);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client_->KeepLive(), E_FAIL);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
  EXPECT_NE(TakeErrorText().find("did not answer NOOP"), std::string::npos);
  EXPECT_EQ(client_->IsConnected(), S_FALSE);
}

TEST_F(FtpClientFaultTest, PasvRepliesGiveTheDataPortOrFail) {
  struct Case {
    const char* reply;
    HRESULT result;
    int16_t port;  // DataPort afterwards
  };
  const Case cases[] = {
      {"227 Entering Passive Mode (10,0,0,1,19,137)\r\n", S_OK, 5001},
      {"227 (127,0,0,1,200,10)\r\n", S_OK, static_cast<int16_t>(200 * 256 + 10)},
      {"227 Entering Passive Mode ( 10, 0, 0, 1, 0, 21 ).\r\n", S_OK, 21},
      {"227 Entering Passive Mode 10,0,0,1,19,138\r\n", E_FAIL, 21},
      {"227 Entering Passive Mode (10,0,0,1,19)\r\n", E_FAIL, 21},
      {"227 Entering Passive Mode (10,0,0,1,256,1)\r\n", E_FAIL, 21},
      {"227 Entering Passive Mode (a,b,c,d,e,f)\r\n", E_FAIL, 21},
      {"502 PASV not allowed\r\n", E_ABORT, 21},
  };
  FakeFtpServer server([&](FakeFtpSession& s) {
    s.Login();
    for (const Case& c : cases) {
      s.Expect("PASV");
      s.Send(c.reply);
    }
  });
  ASSERT_EQ(Connect(server), S_OK);
  for (const Case& c : cases) {
    EXPECT_EQ(client_->SetPassive(), c.result) << c.reply;
    int16_t port = 0;
    client_->get_DataPort(&port);
    EXPECT_EQ(port, c.port) << c.reply;
    TakeErrorText();
  }
}

TEST_F(FtpClientFaultTest, PasswordGoesOnlyToAServerThatAsksForIt) {
  FakeFtpServer server([](FakeFtpSession& s) {
    s.Send("220 ready\r\n");
    s.Expect("USER anonymous");
    s.Send("230 No password needed\r\n");
    s.Expect("RNFR old.cab");
    s.Send("550 No such file\r\n");
    s.Expect("NOOP");
    s.Send("200 ok\r\n");
  });
  ASSERT_EQ(Connect(server), S_OK);
  EXPECT_EQ(Call(&IvoFTPClient::RenameFile, "old.cab", "new.cab"), E_ABORT);
  EXPECT_EQ(client_->KeepLive(), S_OK);
  server.Join();
  // No PASS, and no RNTO after the refused RNFR.
  EXPECT_EQ(server.Lines(), (std::vector<std::string>{"USER anonymous", "RNFR old.cab", "NOOP"}));
}

TEST_F(FtpClientFaultTest, ListingsAreSplitIntoWholeLines) {
  struct Case {
    int32_t file_list;
    std::vector<std::string> pieces;
    std::vector<std::string> names;
  };
  const std::string n42(42, 'n'), n43(43, 'l');
  const Case cases[] = {
      {1, {"a.txt\r\nb.t", "xt\r\n"}, {"a.txt", "b.txt"}},
      {1, {"a.txt\r\nb.txt"}, {"a.txt"}},  // the unended last line is no entry
      {1, {"a.txt\nb c.txt\n"}, {"a.txt", "b c.txt"}},
      {1, {n42 + "\r\n" + n43 + "\r\nz\r\n"}, {n42, "z"}},
      {0,
       {"total 8\r\n-rw-r--r--   1 ftp ftp 1234 Jan 01 12:00 a.cab\r\n",
        "-rw-r--r--   1 ftp ftp 70000 Jan 01  2023 my file.cab\r\n"},
       {"", "a.cab", "my file.cab"}},
  };
  FakeFtpServer server([&](FakeFtpSession& s) {
    s.Login();
    for (const Case& c : cases) {
      s.Passive();
      s.AcceptData();
      s.Expect(c.file_list ? "NLST" : "LIST");
      s.Send("150 Here comes the listing\r\n");
      for (const std::string& piece : c.pieces) {
        s.SendData(piece);
        s.Pause(50);
      }
      s.CloseData();
      s.Send("226 Done\r\n");
    }
  });
  ASSERT_EQ(Connect(server), S_OK);
  for (const Case& c : cases) {
    client_->put_FileList(c.file_list);
    ASSERT_EQ(client_->ReadCurrDir(), S_OK) << TakeErrorText();
    EXPECT_EQ(Names(), c.names) << c.pieces[0];
  }
  // The long-form line fills every field: its size is cut to 16 bits.
  int16_t size = 0;
  ASSERT_EQ(client_->GetFileSize(&size, 1), S_OK);
  EXPECT_EQ(size, 1234);
  ASSERT_EQ(client_->GetFileSize(&size, 2), S_OK);
  EXPECT_EQ(size, static_cast<int16_t>(70000 & 0xFFFF));
}

TEST_F(FtpClientFaultTest, DownloadsCutShortLeaveNoLocalFile) {
  const std::string part(5000, 'p');
  FakeFtpServer server([&](FakeFtpSession& s) {
    s.Login();
    // The server reports the failure.
    s.Passive();
    s.AcceptData();
    s.Expect("RETR a.cab");
    s.Send("150 Opening\r\n");
    s.SendData(part);
    s.CloseData();
    s.Send("426 Failure writing network stream.\r\n");
    // The server dies in mid-transfer.
    s.Passive();
    s.AcceptData();
    s.Expect("RETR b.cab");
    s.Send("150 Opening\r\n");
    s.SendData(part);
    s.CloseData(/*reset=*/true);
    s.Close();
  });
  ASSERT_EQ(Connect(server), S_OK);
  std::ofstream(local_.File("a.cab")) << "older copy";
  EXPECT_EQ(Call(&IvoFTPClient::ReadFile, "a.cab", local_.File("a.cab")), E_ABORT);
  EXPECT_EQ(TakeErrorText(), "Failure writing network stream.");
  std::ifstream older(local_.File("a.cab"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older copy");

  EXPECT_EQ(Call(&IvoFTPClient::ReadFile, "b.cab", local_.File("b.cab")), E_FAIL);
  EXPECT_FALSE(std::ifstream(local_.File("b.cab")).good());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local_.path()), {}), 1);
}

TEST_F(FtpClientFaultTest, UploadsRefusedOrCutShortFail) {
  std::string big(4 * 1024 * 1024, 'u');
  std::ofstream(local_.File("big.cab"), std::ios::binary) << big;
  FakeFtpServer server([&](FakeFtpSession& s) {
    s.Login();
    s.Passive();
    s.AcceptData();
    s.Expect("STOR refused.cab");
    s.Send("553 Could not create file.\r\n");
    s.CloseData();
    // The server aborts the data connection while the client still sends.
    s.Passive();
    s.AcceptData();
    s.Expect("STOR big.cab");
    s.Send("150 Ok to send data.\r\n");
    s.Pause(50);
    s.CloseData(/*reset=*/true);
    s.Send("426 Failure reading network stream.\r\n");
  });
  ASSERT_EQ(Connect(server), S_OK);
  EXPECT_EQ(Call(&IvoFTPClient::WriteFile, local_.File("big.cab"), "refused.cab"), E_ABORT);
  EXPECT_EQ(TakeErrorText(), "Could not create file.");
  HRESULT hr = Call(&IvoFTPClient::WriteFile, local_.File("big.cab"), "big.cab");
  EXPECT_TRUE(FAILED(hr)) << HresultName(hr);  // and no SIGPIPE ended the process
}

TEST_F(FtpClientFaultTest, ASilentDataConnectionFailsTheDownload) {
  FakeFtpServer server([](FakeFtpSession& s) {
    s.Login();
    s.Passive();
    s.AcceptData();
    s.Expect("RETR slow.cab");
    s.Send("150 Opening\r\n");
    s.SendData("some bytes");
    s.ReadLine();  // nothing more until the client gives up
  });
  ASSERT_EQ(Connect(server), S_OK);
  EXPECT_EQ(Call(&IvoFTPClient::ReadFile, "slow.cab", local_.File("slow.cab")), E_FAIL);
  EXPECT_NE(TakeErrorText().find("stalled"), std::string::npos);
  EXPECT_FALSE(std::ifstream(local_.File("slow.cab")).good());
}

// A line that is no reply is quoted up to 80 bytes, cut before a character
// that does not fit whole, never inside it.
TEST_F(FtpClientFaultTest, AGarbageLineIsQuotedWithoutSplittingACharacter) {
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
