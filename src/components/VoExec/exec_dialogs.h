#pragma once

#include <cstdint>
#include <string>

#include "components/dialog_host/settings_dialog.h"

namespace kestrum {

// "Execute": program, command line, working directory and how long to wait
// for the program. The check box stores -1 whatever the timeout edit holds;
// otherwise OK refuses a timeout outside 0 - 32767 (a wait must not wrap
// into another value nor become endless) and stays open.
class ExecuteDialog final : public SettingsDialog {
 public:
  static constexpr int kAppNameId = 201;
  static constexpr int kCmdLineId = 202;
  static constexpr int kCurrDirId = 203;
  static constexpr int kInfiniteId = 204;
  static constexpr int kTimeoutId = 205;

  ExecuteDialog(wxWindow* owner, const std::string& appName, const std::string& cmdLine, const std::string& currDir,
                int16_t timeout);
  std::string appName() const { return TextOf(appName_); }
  std::string cmdLine() const { return TextOf(cmdLine_); }
  std::string currDir() const { return TextOf(currDir_); }
  int16_t timeout() const { return timeout_; }

 private:
  bool Accept() override;

  wxTextCtrl* appName_;
  wxTextCtrl* cmdLine_;
  wxTextCtrl* currDir_;
  wxCheckBox* infinite_;
  wxTextCtrl* timeoutEdit_;
  int16_t timeout_;
};

// "Sleep": the pause in milliseconds; OK refuses one outside 0 - 32767.
class SleepDialog final : public SettingsDialog {
 public:
  static constexpr int kTimeoutId = 205;

  SleepDialog(wxWindow* owner, int16_t timeout);
  int16_t timeout() const { return timeout_; }

 private:
  bool Accept() override;

  wxTextCtrl* timeoutEdit_;
  int16_t timeout_;
};

}  // namespace kestrum
