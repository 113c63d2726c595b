// What a hostile FTP server cannot make the client do: fill the disk, hold a
// call for ever, or have the password shown.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_ftp_server.h"
#include "platform/com/thread_stop_slot.h"
#include "platform/wake_fd.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "vosock_test.h"

namespace kestrum::test {
namespace {

constexpr char kPassword[] = "kestrum-s3cret";

class FtpClientLimitsTest : public FtpClientFixture {
 protected:
  HRESULT Connect(const FakeFtpServer& server, const char* password = "guest") {
    PutText(client_.get(), &IvoFTPClient::put_Address, "127.0.0.1");
    client_->put_Port(static_cast<int16_t>(server.port()));
    PutText(client_.get(), &IvoFTPClient::put_Username, "anonymous");
    PutText(client_.get(), &IvoFTPClient::put_Password, password);
    return client_->Connect();
  }
  // The names in the local directory.
  std::vector<std::string> LocalNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(local_.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The size limit is checked as the bytes arrive: a server that never stops
// sending is cut off, and nothing of the download stays.
TEST_F(FtpClientLimitsTest, DownloadsStopAtTheSizeLimit) {
  constexpr int32_t kLimit = 30000;
  struct Case {
    const char* what;
    size_t size;  // 0: the server sends until the client hangs up
    HRESULT result;
  };
  const Case cases[] = {
      {"exactly the limit", kLimit, S_OK},
      {"one byte more", kLimit + 1, E_FAIL},
      {"endless", 0, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client_ = NewClient();
    ASSERT_EQ(client_->put_MaxFileSize(kLimit), S_OK);
    FakeFtpServer server([&](FakeFtpSession& s) {
      s.Login();
      s.Passive();
      s.AcceptData();
      s.Expect("RETR big.cab");
      s.Send("150 Opening\r\n");
      if (c.size) {
        s.SendData(std::string(c.size, 'b'));
        s.CloseData();
        s.Send("226 Done\r\n");
        return;
      }
      const std::string block(65536, 'e');
      while (s.TrySendData(block)) {
      }
    });
    ASSERT_EQ(Connect(server), S_OK) << TakeErrorText();
    // What a killed earlier download of the same file left.
    std::ofstream(local_.File("big.cab.part-1-2-3")) << "left behind";
    HRESULT hr = Call(&IvoFTPClient::ReadFile, "big.cab", local_.File("big.cab"));
    EXPECT_EQ(hr, c.result) << HresultName(hr);
    if (c.result == S_OK) {
      EXPECT_EQ(std::filesystem::file_size(local_.File("big.cab")), c.size);
      EXPECT_EQ(LocalNames(), std::vector<std::string>{"big.cab"});
      EXPECT_EQ(std::filesystem::status(local_.File("big.cab")).permissions(),
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
          << "a partner's rows are the owner's only";
      std::filesystem::remove(local_.File("big.cab"));
    } else {
      EXPECT_NE(TakeErrorText().find("larger than 30000 bytes"), std::string::npos);
      EXPECT_EQ(LocalNames(), std::vector<std::string>{}) << "no cut file, no scratch file";
    }
    client_->Disconnect();
  }
  int32_t limit = -1;
  ASSERT_EQ(NewClient()->get_MaxFileSize(&limit), S_OK);
  EXPECT_EQ(limit, 0) << "a new client has no limit";
  EXPECT_EQ(client_->put_MaxFileSize(-1), E_INVALIDARG);
}

// A server that always says a little, never enough, keeps each wait within
// the quiet time; the call's deadline ends it all the same.
TEST_F(FtpClientLimitsTest, AServerThatNeverFinishesIsCutOffAtTheDeadline) {
  ScopedEnv deadline("KESTRUM_FTP_DEADLINE_MS", "1500");
  using Body = std::function<void(FakeFtpSession&)>;
  // Each gives up after 20 seconds, so that a client without a deadline
  // shows as a slow call rather than a hung test.
  auto forAWhile = [](const std::function<bool()>& step) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end && step()) {
    }
  };
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    Body script;
  };
  const std::vector<Case> cases = {
      {"endless preliminary replies", [this] { return client_->KeepLive(); },
       [&](FakeFtpSession& s) {
         s.Expect("NOOP");
         forAWhile([&] {
           s.Pause(100);
           return s.TrySend("150 still thinking\r\n");
         });
       }},
      {"a reply one byte at a time", [this] { return client_->KeepLive(); },
       [&](FakeFtpSession& s) {
         s.Expect("NOOP");
         forAWhile([&] {
           s.Pause(300);
           return s.TrySend("2");
         });
       }},
      {"a download one byte at a time",
       [this] { return Call(&IvoFTPClient::ReadFile, "slow.cab", local_.File("slow.cab")); },
       [&](FakeFtpSession& s) {
         s.Passive();
         s.AcceptData();
         s.Expect("RETR slow.cab");
         s.Send("150 Opening\r\n");
         forAWhile([&] {
           s.Pause(300);
           return s.TrySendData("x");
         });
       }},
      {"a listing one byte at a time", [this] { return client_->ReadCurrDir(); },
       [&](FakeFtpSession& s) {
         s.Passive();
         s.AcceptData();
         s.Expect("NLST");
         s.Send("150 Here it comes\r\n");
         forAWhile([&] {
           s.Pause(300);
           return s.TrySendData("a");
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client_ = NewClient();
    FakeFtpServer server([&](FakeFtpSession& s) {
      s.Login();
      c.script(s);
    });
    ASSERT_EQ(Connect(server), S_OK) << TakeErrorText();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.call(), E_FAIL);
    // Well before the 10 seconds of silence that end a single wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_NE(TakeErrorText().find("took too long over"), std::string::npos);
    EXPECT_EQ(client_->IsConnected(), S_FALSE) << "the dialogue cannot go on";
    EXPECT_EQ(LocalNames(), std::vector<std::string>{});
    client_.Reset();  // hangs up, which ends the script
  }
}

// Every wait ends on the calling thread's stop request: one that comes
// while the client waits, and one that is pending when a call begins.
TEST_F(FtpClientLimitsTest, AStopRequestEndsTheCallAtOnce) {
  WakeFd stop;
  ASSERT_TRUE(stop.status().ok());
  ThreadStopScope scope(stop.fd());
  FakeFtpServer server([](FakeFtpSession& s) {
    s.Login();
    s.Expect("NOOP");
    s.ReadLine();  // silent until the client hangs up
  });
  ASSERT_EQ(Connect(server), S_OK) << TakeErrorText();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.Set();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client_->KeepLive(), E_FAIL);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(TakeErrorText(), "The FTP command NOOP was cut short: the job was asked to stop");
  EXPECT_EQ(client_->IsConnected(), S_FALSE);
  server.Join();

  // Pending before the call: not even the greeting is waited for.
  FakeFtpServer silent([](FakeFtpSession& s) { s.ReadLine(); });
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(Connect(silent), E_ABORT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(TakeErrorText().find("asked to stop"), std::string::npos);
}

// However the server quotes the password back, the error text shows
// asterisks in its place.
TEST_F(FtpClientLimitsTest, ThePasswordNeverLeavesTheClient) {
  const std::string quoted = std::string("530 Login incorrect: ") + kPassword + " is wrong\r\n";
  FakeFtpServer refusing([&](FakeFtpSession& s) {
    s.Send("220 ready\r\n");
    s.Expect("USER anonymous");
    s.Send("331 Password please\r\n");
    s.Expect(std::string("PASS ") + kPassword);
    s.Send(quoted);
  });
  EXPECT_EQ(Connect(refusing, kPassword), E_FAIL);
  std::string text = TakeErrorText();
  EXPECT_EQ(text, "Login incorrect: ******** is wrong");
  refusing.Join();

  client_ = NewClient();
  FakeFtpServer echoing([&](FakeFtpSession& s) {
    s.Send("220 ready\r\n");
    s.Expect("USER anonymous");
    s.Send("331 Password please\r\n");
    s.ReadLine();
    s.Send("230 Welcome\r\n");
    s.Expect("DELE a.cab");
    s.Send(std::string("550 ") + kPassword + "\r\n");
    s.Expect("PASV");
    s.Send(std::string("227 (") + kPassword + ")\r\n");
    s.Expect("NOOP");
    s.Send(std::string("what is ") + kPassword + "?\r\n");
  });
  ASSERT_EQ(Connect(echoing, kPassword), S_OK);
  EXPECT_EQ(Call(&IvoFTPClient::DeleteFile, "a.cab"), E_ABORT);
  EXPECT_EQ(TakeErrorText(), "********");
  EXPECT_EQ(client_->SetPassive(), E_FAIL);
  text = TakeErrorText();
  EXPECT_NE(text.find("(********)"), std::string::npos) << text;
  EXPECT_EQ(client_->KeepLive(), E_FAIL);
  text = TakeErrorText();
  EXPECT_NE(text.find("what is ********?"), std::string::npos) << text;
  EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
}

}  // namespace
}  // namespace kestrum::test
