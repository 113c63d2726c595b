#include "voexec_test.h"

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "support/component_registration.h"
#include "support/test_files.h"

namespace kestrum::test {

void VoExecTest::SetUp() {
  ASSERT_EQ(CoInitialize(), S_OK);
  const char* registered = std::getenv("KESTRUM_TEST_COMPONENTS_REGISTERED");
  if (!registered || std::string(registered) != "1") {
    ownRegistry_ = std::make_unique<ScopedRegistry>();
    ASSERT_EQ(RegisterComponentLibrary(kVoExecPath), "");
  }
}

void VoExecTest::TearDown() { CoUninitialize(); }

ComPtr<IvoAppExec> VoExecTest::NewAppExec() {
  ComPtr<IvoAppExec> object;
  HRESULT hr = CoCreateInstance(CLSID_voAppExec, nullptr, CLSCTX_INPROC_SERVER, IID_IvoAppExec, object.ReceiveVoid());
  EXPECT_EQ(hr, S_OK) << HresultName(hr) << ": " << TakeErrorText();
  return object;
}

ComPtr<IvoSleep> VoExecTest::NewSleep() {
  ComPtr<IvoSleep> object;
  HRESULT hr = CoCreateInstance(CLSID_voSleep, nullptr, CLSCTX_INPROC_SERVER, IID_IvoSleep, object.ReceiveVoid());
  EXPECT_EQ(hr, S_OK) << HresultName(hr) << ": " << TakeErrorText();
  return object;
}

bool ReadProbeReport(const std::string& path, ProbeReport* report) {
  const std::string text = ReadFile(path);
  if (text == "<missing>") {
    ADD_FAILURE() << "the probe wrote no report at " << path;
    return false;
  }
  const size_t argsAt = text.find("\nargs\n");
  if (argsAt == std::string::npos) {
    ADD_FAILURE() << "malformed probe report: " << text;
    return false;
  }
  std::istringstream head(text.substr(0, argsAt));
  std::string key;
  while (head >> key) {
    if (key == "pid") {
      head >> report->pid;
    } else if (key == "cwd") {
      head.get();
      std::getline(head, report->cwd);
    } else if (key == "fds") {
      std::string line;
      std::getline(head, line);
      std::istringstream fds(line);
      for (int fd; fds >> fd;) report->fds.push_back(fd);
    } else if (key == "stdin") {
      head >> report->stdinKind;
    }
  }
  std::string rest = text.substr(argsAt + 6);
  for (size_t at = 0; at < rest.size();) {
    const size_t end = rest.find('\0', at);
    if (end == std::string::npos) break;
    report->args.push_back(rest.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

bool ProcessExists(int pid) { return kill(pid, 0) == 0; }

bool IsZombie(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  if (!std::getline(stat, all)) return false;
  const size_t close = all.rfind(')');
  return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z';
}

}  // namespace kestrum::test
