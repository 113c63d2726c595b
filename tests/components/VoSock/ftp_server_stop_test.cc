// The FTP client when its real server stops in mid-transfer: a vsftpd of
// the test's own, slowed down so that the transfer is still running when
// the test kills the server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <regex>
#include <thread>

#include "support/services.h"
#include "support/temp_dir.h"
#include "vosock_test.h"

namespace kestrum::test {
namespace {

// Slow enough that a 2 MB transfer lasts about 10 seconds.
constexpr int kBytesPerSecond = 200000;

// A loopback port nobody listens on now.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// The processes below `root`.
std::vector<pid_t> Descendants(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t ppid;
    if (rest >> state >> ppid) children[ppid].push_back(std::stoi(line));
  }
  std::vector<pid_t> out, pending{root};
  while (!pending.empty()) {
    pid_t parent = pending.back();
    pending.pop_back();
    for (pid_t c : children[parent]) {
      out.push_back(c);
      pending.push_back(c);
    }
  }
  return out;
}

class StoppingServer final {
 public:
  // Starts vsftpd with the configuration of the tests' server, on its own
  // port and passive ports, serving the same directories.
  bool Start(const std::string& config_path, std::string* why) {
    std::ifstream in(config_path);
    std::string config((std::istreambuf_iterator<char>(in)), {});
    port_ = FreePort();
    if (port_ == 0 || port_ > 65000) {
      *why = "no free port for a second vsftpd";
      return false;
    }
    config = std::regex_replace(config, std::regex("listen_port=\\d+"),
                                "listen_port=" + std::to_string(port_));
    config = std::regex_replace(config, std::regex("pasv_min_port=\\d+"),
                                "pasv_min_port=" + std::to_string(port_ + 1));
    config = std::regex_replace(config, std::regex("pasv_max_port=\\d+"),
                                "pasv_max_port=" + std::to_string(port_ + 40));
    config = std::regex_replace(config, std::regex("vsftpd_log_file=.*"),
                                "vsftpd_log_file=" + dir_.File("log"));
    config += "anon_max_rate=" + std::to_string(kBytesPerSecond) + "\n";
    std::ofstream(dir_.File("vsftpd.conf")) << config;
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/sbin/vsftpd", "vsftpd", dir_.File("vsftpd.conf").c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        *why = "vsftpd ended at once (port " + std::to_string(port_) + " taken?)";
        return false;
      }
      std::string probe = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port_);
      if (std::system(("bash -c '" + probe + "' 2>/dev/null").c_str()) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *why = "vsftpd does not listen";
    return false;
  }
  // Kills the server and its sessions at once.
  void Kill() {
    if (pid_ <= 0) return;
    // vsftpd runs each session in a session of its own: kill them by id.
    for (pid_t p : Descendants(pid_)) kill(p, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  ~StoppingServer() { Kill(); }
  int port() const { return port_; }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

class FtpServerStopTest : public VoSockTest {
 protected:
  void SetUp() override {
    VoSockTest::SetUp();
    std::string config, remote;
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_CONFIG", config);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_ROOT", server_root_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_REMOTE_DIR", remote);
    std::string why;
    ASSERT_TRUE(server_.Start(config, &why)) << why;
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
    client_.Reset();
    VoSockTest::TearDown();
  }

  // Kills the server once `path` holds more than `bytes`.
  std::thread KillWhenGrown(const std::string& path, uintmax_t bytes) {
    return std::thread([this, path, bytes] {
      for (int i = 0; i < 400; ++i) {
        std::error_code ec;
        uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size > bytes) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      server_.Kill();
    });
  }

  StoppingServer server_;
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
      for (const auto& entry : std::filesystem::directory_iterator(local_.path()))
        if (entry.file_size() > 100000) {
          server_.Kill();
          return;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    server_.Kill();
  });
  BString remote = BString::FromUtf8(name), local = BString::FromUtf8(local_.File(name));
  HRESULT hr = client_->ReadFile(remote.get(), local.get());
  killer.join();
  EXPECT_TRUE(FAILED(hr)) << HresultName(hr);
  EXPECT_TRUE(std::filesystem::is_empty(local_.path()));
  std::filesystem::remove(server_root_ + "/" + name);
}

}  // namespace
}  // namespace kestrum::test
