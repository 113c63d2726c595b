// The real pppd on a kernel without PPP: the dial fails, answers a failure
// and leaves no pppd behind. Where the kernel has PPP the entry's pty
// program fails instead; either way no link comes up.
#include <dirent.h>
#include <unistd.h>

#include <fstream>

#include "support/fake_dialup.h"
#include "voras_test.h"

namespace kestrum::test {
namespace {

constexpr char kPppd[] = "/usr/sbin/pppd";

// The pids of running pppd processes whose command line names link `entry`.
std::vector<pid_t> PppdsOf(const std::string& entry) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline");
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(std::string("linkname") + '\0' + entry + '\0') != std::string::npos &&
        ProcessAlive(pid))
      found.push_back(pid);
  }
  if (proc) closedir(proc);
  return found;
}

class RealPppdTest : public VoRasTest {
 protected:
  void SetUp() override {
    if (access(kPppd, X_OK) != 0) GTEST_SKIP() << kPppd << " is not installed (package ppp)";
    VoRasTest::SetUp();
    dialup_ = std::make_unique<FakeDialup>(kPppd);
  }
};

TEST_F(RealPppdTest, ADialThatFailsAnswersAFailureAndLeavesNoPppd) {
  const std::string entry = "kestrum-test-" + std::to_string(getpid());
  {
    std::ofstream peer(dialup_->peers_dir() + "/" + entry);
    peer << "noauth\npty \"/bin/false\"\n";
  }
  ComPtr<IvoRasConn> conn = NewConn(entry);
  PutText(conn.get(), &IvoRasConn::put_Username, "bob");
  PutText(conn.get(), &IvoRasConn::put_Password, "secret");
  HRESULT hr = conn->Dial();
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_EQ(conn->IsConnected(), S_FALSE);
  EXPECT_TRUE(PppdsOf(entry).empty());
}

}  // namespace
}  // namespace kestrum::test
