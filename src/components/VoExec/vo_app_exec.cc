#include "components/VoExec/vo_app_exec.h"

#include "components/VoExec/child_process.h"
#include "components/VoExec/command_line.h"
#include "components/VoExec/exec_dialogs.h"

namespace kestrum {

HRESULT CvoAppExec::get_Timeout(int16_t* value) {
  if (!value) return E_POINTER;
  *value = timeout_;
  return S_OK;
}

HRESULT CvoAppExec::put_Timeout(int16_t value) {
  timeout_ = value;
  return S_OK;
}

HRESULT CvoAppExec::Execute() {
  try {
    Result<std::vector<std::string>> words = SplitCommandLine(cmdLine_.Utf8());
    if (!words.ok()) return E_FAIL;
    ProgramStart start;
    start.workingDir = currDir_.Utf8();
    const std::string appName = appName_.Utf8();
    if (!appName.empty()) {
      start.program = appName;
      start.argv.push_back(appName);
    } else {
      // No program named: the command line's first word is the program,
      // looked up in PATH as a shell would.
      if (words->empty()) return E_FAIL;
      start.program = words->front();
      start.searchPath = true;
    }
    start.argv.insert(start.argv.end(), words->begin(), words->end());

    Result<ChildProcess> child = StartProgram(start);
    if (!child.ok()) return E_FAIL;
    // A wait of more than -1 below zero would otherwise become endless:
    // such a time-out waits not at all.
    const int wait = timeout_ == kWaitForEver ? -1 : (timeout_ < 0 ? 0 : timeout_);
    // Time-out and stop request alike leave the program running.
    child->WaitForExit(wait);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CvoAppExec::Configure() {
  return RunSettingsDialog([&](wxWindow* owner) {
    ExecuteDialog dialog(owner, appName_.Utf8(), cmdLine_.Utf8(), currDir_.Utf8(), timeout_);
    if (dialog.ShowModal() != wxID_OK) return false;
    (void)appName_.Put(BString::FromUtf8(dialog.appName()).get());
    (void)cmdLine_.Put(BString::FromUtf8(dialog.cmdLine()).get());
    (void)currDir_.Put(BString::FromUtf8(dialog.currDir()).get());
    timeout_ = dialog.timeout();
    return true;
  });
}

}  // namespace kestrum
