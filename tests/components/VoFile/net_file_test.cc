// voNetFile against a real smbd on loopback, mounted through gvfs on a
// private session bus (scripts/lib/smb.sh), and its refusals of names that
// are no share or no mapped share.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/com/thread_stop_slot.h"
#include "platform/wake_fd.h"
#include "support/scoped_env.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "vofile_test.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

class NetFileTest : public VoFileTest {
 protected:
  void SetUp() override {
    VoFileTest::SetUp();
    net_ = NewNetFile();
    ASSERT_TRUE(net_);
  }
  void TearDown() override {
    net_.Reset();
    VoFileTest::TearDown();
  }

  HRESULT Map(const std::string& local, const std::string& remote) {
    BString l = BString::FromUtf8(local), r = BString::FromUtf8(remote);
    TakeErrorText();
    HRESULT hr = net_->MapDrive(l.get(), r.get());
    error_ = TakeErrorText();
    return hr;
  }
  HRESULT Unmap(const std::string& local, int32_t force) {
    BString l = BString::FromUtf8(local);
    TakeErrorText();
    HRESULT hr = net_->UnmapDrive(l.get(), force);
    error_ = TakeErrorText();
    return hr;
  }

  ComPtr<IvoNetFile> net_;
  TempDir dir_;
  std::string error_;
};

// With the test server: its login, and the session bus and runtime folder
// that gvfs uses, set before GIO first looks at them.
class SmbShareTest : public NetFileTest {
 protected:
  void SetUp() override {
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_SMB_PORT", port_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_SMB_USER", user_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_SMB_PASSWORD", password_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_SMB_SHARES", shares_);
    std::string bus, runtime;
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_DBUS_ADDRESS", bus);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_GVFS_RUNTIME_DIR", runtime);
    bus_env_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", bus);
    runtime_env_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime);
    NetFileTest::SetUp();
  }

  // Each test mounts a share of its own: tests run at once in other processes.
  std::string Share(int n) const {
    return "smb://127.0.0.1:" + port_ + "/kestrum" + std::to_string(n);
  }
  std::string ShareFolder(int n) const { return shares_ + "/kestrum" + std::to_string(n); }
  void Login(const std::string& password) {
    ASSERT_EQ(PutText(net_.get(), &IvoNetFile::put_Username, user_), S_OK);
    ASSERT_EQ(PutText(net_.get(), &IvoNetFile::put_Password, password), S_OK);
  }

  std::string port_, user_, password_, shares_;
  std::unique_ptr<ScopedEnv> bus_env_, runtime_env_;
};

TEST_F(SmbShareTest, MapsTheShareUnderTheLocalNameAndUnmapsIt) {
  Login(password_);
  std::string local = dir_.File("Z");
  ASSERT_EQ(Map(local, Share(1)), S_OK) << error_;
  ASSERT_TRUE(fs::is_symlink(local));
  std::string mounted = fs::read_symlink(local).string();

  WriteFile(local + "/written.txt", "through the link");
  EXPECT_EQ(ReadFile(ShareFolder(1) + "/written.txt"), "through the link");
  WriteFile(ShareFolder(1) + "/served.txt", "from the server");
  EXPECT_EQ(ReadFile(local + "/served.txt"), "from the server");
  // Mapping it again to the same name changes nothing.
  EXPECT_EQ(Map(local, Share(1)), S_OK) << error_;

  EXPECT_EQ(Unmap(local, 0), S_OK) << error_;
  EXPECT_FALSE(Exists(local));
  struct stat status;
  EXPECT_NE(stat((mounted + "/served.txt").c_str(), &status), 0);
  EXPECT_EQ(Unmap(local, 0), E_FAIL);
}

TEST_F(SmbShareTest, AWrongPasswordIsRefusedAndNotRepeated) {
  Login("wrong-" + password_.substr(0, 4));
  std::string local = dir_.File("Y");
  EXPECT_EQ(Map(local, Share(2)), E_FAIL);
  EXPECT_NE(error_.find("refused the user name or password"), std::string::npos) << error_;
  EXPECT_EQ(error_.find("wrong-"), std::string::npos) << error_;
  EXPECT_FALSE(Exists(local));

  // The right one then works, written as //server/share, and a forced
  // unmap goes through with a file open on the share.
  Login(password_);
  ASSERT_EQ(Map(local, "//127.0.0.1:" + port_ + "/kestrum2"), S_OK) << error_;
  WriteFile(local + "/open.txt", "x");
  FILE* open_file = fopen((local + "/open.txt").c_str(), "rb");
  ASSERT_NE(open_file, nullptr);
  EXPECT_EQ(Unmap(local, 1), S_OK) << error_;
  fclose(open_file);
  EXPECT_FALSE(Exists(local));
  EXPECT_EQ(ReadFile(ShareFolder(2) + "/open.txt"), "x");
}

// gvfs shows a mount below its local folder a moment after it reports it
// mounted; a share unmapped and mapped again shows that most.
TEST_F(SmbShareTest, AShareMappedAgainIsUsableAtOnce) {
  Login(password_);
  std::string local = dir_.File("W");
  WriteFile(ShareFolder(4) + "/served.txt", "from the server");
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Map(local, Share(4)), S_OK) << error_;
    std::string name = "round" + std::to_string(round) + ".txt";
    WriteFile(local + "/" + name, name);
    EXPECT_EQ(ReadFile(ShareFolder(4) + "/" + name), name) << "round " << round;
    EXPECT_EQ(ReadFile(local + "/served.txt"), "from the server") << "round " << round;
    ASSERT_EQ(Unmap(local, 0), S_OK) << error_;
  }
}

TEST_F(SmbShareTest, AMountThatHangsEndsWhenTheJobIsAskedToStop) {
  // A server that takes the connection and never answers.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::string silent = "smb://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/kestrum3";

  Login(password_);
  WakeFd stop;
  ThreadStopScope scope(stop.fd());
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop.Set();
  });
  HRESULT hr = Map(dir_.File("X"), silent);
  stopper.join();
  close(listener);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_NE(error_.find("stopping"), std::string::npos) << error_;
  EXPECT_FALSE(Exists(dir_.File("X")));
  // A stop already asked for ends the call before it starts.
  EXPECT_EQ(Map(dir_.File("X"), Share(3)), E_FAIL);
  EXPECT_NE(error_.find("stopping"), std::string::npos) << error_;
}

TEST_F(NetFileTest, NamesThatAreNoShareAreRefused) {
  struct Case {
    const char* remote;
    const char* reason;
  };
  const Case cases[] = {
      {"ftp://server/share", "is not of the form"},
      {"/local/folder", "is not of the form"},
      {"//server", "names no server and share"},
      {"smb://server/", "names no server and share"},
      {"smb://someone:hunter2@server/share", "must not carry a user name or password"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Map(dir_.File("Z"), c.remote), E_FAIL) << c.remote;
    EXPECT_NE(error_.find(c.reason), std::string::npos) << error_;
    EXPECT_EQ(error_.find("hunter2"), std::string::npos) << error_;
  }
  WriteFile(dir_.File("taken"), "mine");
  EXPECT_EQ(Map(dir_.File("taken"), "smb://server/share"), E_FAIL);
  EXPECT_NE(error_.find("is taken"), std::string::npos) << error_;
  EXPECT_EQ(ReadFile(dir_.File("taken")), "mine");
  EXPECT_TRUE(ListDir(dir_.path()) == std::vector<std::string>{"taken"});
}

TEST_F(NetFileTest, OnlyLinksToSharesAreUnmapped) {
  fs::create_directory(dir_.File("folder"));
  fs::create_directory_symlink("/", dir_.File("root"));
  EXPECT_EQ(Unmap(dir_.File("folder"), 1), E_FAIL);
  EXPECT_NE(error_.find("not a link"), std::string::npos) << error_;
  EXPECT_EQ(Unmap(dir_.File("root"), 1), E_FAIL);
  EXPECT_NE(error_.find("no network share"), std::string::npos) << error_;
  EXPECT_TRUE(fs::is_symlink(dir_.File("root")));
  EXPECT_EQ(Unmap(dir_.File("missing"), 0), E_FAIL);
  EXPECT_NE(error_.find("No such file or directory"), std::string::npos) << error_;
}

}  // namespace
}  // namespace kestrum::test
