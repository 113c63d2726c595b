/*
 * Builds the two settings dialogs and checks their timeouts. The constructors fill the controls
 * from the caller's values; Accept later reads the timeout edit through one shared range check and
 * stores the number only if it passes, so a refused entry leaves timeout_ as it was.
 */
#include "components/VoExec/exec_dialogs.h"

#include "components/dialog_host/dialog_values.h"

namespace kestrum {
namespace {

// Reads a timeout edit; refuses (with the dialog kept open) one that would
// wrap in 16 bits or be negative.
bool ReadTimeout(SettingsDialog* dialog, const std::string& text, int16_t* out) {
  // Held in 64 bits so the range check sees the number before it is narrowed: 40000 cast straight
  // to int16_t would become -25536.
  const int64_t value = ReadSignedDecimal(text);
  if (auto refusal = RangeRefusal("Timeout", value, 0, INT16_MAX)) {
    dialog->Refuse(*refusal);
    return false;
  }
  *out = static_cast<int16_t>(value);
  return true;
}

}  // namespace

ExecuteDialog::ExecuteDialog(wxWindow* owner, const std::string& appName, const std::string& cmdLine,
                             const std::string& currDir, int16_t timeout)
    : SettingsDialog(owner, "Execute"), timeout_(timeout) {
  wxStaticBoxSizer* properties = AddGroup(body(), "Properties");
  appName_ = AddEdit(properties, kAppNameId, "Application (full path)", appName);
  cmdLine_ = AddEdit(properties, kCmdLineId, "Command line parameters", cmdLine);
  currDir_ = AddEdit(properties, kCurrDirId, "Working directory", currDir);
  wxStaticBoxSizer* termination = AddGroup(body(), "Termination");
  infinite_ = AddCheck(termination, kInfiniteId, "Wait for application termination infinite", timeout == -1);
  // The check box alone shows -1, leaving the edit empty, since the range check would refuse that
  // number.
  timeoutEdit_ = AddEdit(termination, kTimeoutId, "Timeout", timeout == -1 ? "" : std::to_string(timeout), false,
                         false, "msec.");
  Finish();
}

bool ExecuteDialog::Accept() {
  // A ticked box returns before the edit is read, so bad text there cannot block OK.
  if (infinite_->GetValue()) {
    timeout_ = -1;
    return true;
  }
  return ReadTimeout(this, TextOf(timeoutEdit_), &timeout_);
}

SleepDialog::SleepDialog(wxWindow* owner, int16_t timeout) : SettingsDialog(owner, "Sleep"), timeout_(timeout) {
  timeoutEdit_ = AddEdit(body(), kTimeoutId, "Sleep timeout", std::to_string(timeout), false, false, "msec.");
  Finish();
}

bool SleepDialog::Accept() { return ReadTimeout(this, TextOf(timeoutEdit_), &timeout_); }

}  // namespace kestrum
