// The FTP client when its real server stops in mid-transfer: a vsftpd of
// the test's own, slowed down so that the transfer is still running when
// the test kills the server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/own_vsftpd.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "vosock_test.h"

namespace kestrum::test {
namespace {

// Slow enough that a 2 MB transfer lasts about 10 seconds.
constexpr int kBytesPerSecond = 200000;

// Starts a server for each test, since killing a shared one would break the tests beside it. The
// transfer blocks the test's thread while a second thread watches the receiving file grow and then
// stops the server. At 200000 bytes a second the 100000-byte mark comes after about half a second,
// far from the end.
class FtpServerStopTest : public VoSockTest {
 protected:
  void SetUp() override {
    VoSockTest::SetUp();
    std::string config, remote;
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_CONFIG", config);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_ROOT", server_root_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_REMOTE_DIR", remote);
    // The rate limit applies to anonymous logins only, hence the user name below. Start returns
    // the reason for a failure, or an empty text.
    std::string why = server_.Start(config, "anon_max_rate=" + std::to_string(kBytesPerSecond) + "\n");
    ASSERT_EQ(why, "");
    client_ = NewClient();
    PutText(client_.get(), &IvoFTPClient::put_Address, "127.0.0.1");
    client_->put_Port(static_cast<int16_t>(server_.port()));
    PutText(client_.get(), &IvoFTPClient::put_Username, "anonymous");
    PutText(client_.get(), &IvoFTPClient::put_Password, "kestrum@example.net");
    ASSERT_EQ(client_->Connect(), S_OK) << TakeErrorText();
    BString dir = BString::FromUtf8(remote);
    ASSERT_EQ(client_->ChangeDir(dir.get()), S_OK);
    ASSERT_EQ(client_->SetType(1), S_OK);
  }
  void TearDown() override {
    // Members are destroyed only after TearDown, so the client is released here to be gone before
    // the base class cleans up.
    client_.Reset();
    VoSockTest::TearDown();
  }

  // Kills the server once `path` holds more than `bytes`.
  std::thread KillWhenGrown(const std::string& path, uintmax_t bytes) {
    // Path and size are copied because the thread outlives this call. It also uses the fixture, so
    // the caller must join it before the test ends.
    return std::thread([this, path, bytes] {
      for (int i = 0; i < 400; ++i) {
        std::error_code ec;
        // Until the file exists this returns the largest uintmax_t, which would pass for a grown
        // file; ec is therefore tested first.
        uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size > bytes) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      // Reached also after 400 rounds of 25 ms, about 10 seconds, so the server is stopped even if
      // the file never grows.
      server_.Stop();
    });
  }

  OwnVsftpd server_;
  std::string server_root_;
  TempDir local_;
  ComPtr<IvoFTPClient> client_;
};

TEST_F(FtpServerStopTest, AnUploadCutByTheServersEndFails) {
  std::string name = "up-" + std::to_string(getpid()) + ".cab";
  std::ofstream(local_.File(name), std::ios::binary) << std::string(2 * 1000 * 1000, 'u');
  std::thread killer = KillWhenGrown(server_root_ + "/" + name, 100000);
  BString local = BString::FromUtf8(local_.File(name)), remote = BString::FromUtf8(name);
  HRESULT hr = client_->WriteFile(local.get(), remote.get());
  // Joined before the checks, as destroying a thread that is still joinable ends the whole
  // program.
  killer.join();
  EXPECT_TRUE(FAILED(hr)) << HresultName(hr);
  EXPECT_EQ(client_->IsConnected(), S_FALSE);
  std::filesystem::remove(server_root_ + "/" + name);
}

TEST_F(FtpServerStopTest, ADownloadCutByTheServersEndFailsAndLeavesNoFile) {
  std::string name = "down-" + std::to_string(getpid()) + ".cab";
  std::ofstream(server_root_ + "/" + name, std::ios::binary) << std::string(2 * 1000 * 1000, 'd');
  // The download is written beside its path under a temporary name.
  std::thread killer([this] {
    for (int i = 0; i < 400; ++i) {
      // The temporary name is not known here, so any file in the directory that has grown enough
      // counts.
      for (const auto& entry : std::filesystem::directory_iterator(local_.path()))
        if (entry.file_size() > 100000) {
          server_.Stop();
          return;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    server_.Stop();
  });
  BString remote = BString::FromUtf8(name), local = BString::FromUtf8(local_.File(name));
  HRESULT hr = client_->ReadFile(remote.get(), local.get());
  killer.join();
  EXPECT_TRUE(FAILED(hr)) << HresultName(hr);
  EXPECT_TRUE(std::filesystem::is_empty(local_.path()));
  // The file lies in the server's shared directory, which TearDown does not clear.
  std::filesystem::remove(server_root_ + "/" + name);
}

}  // namespace
}  // namespace kestrum::test
