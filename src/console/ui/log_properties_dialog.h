#pragma once

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "console/logic/service_settings.h"
#include "console/ui/property_sheet.h"

namespace kestrum::console {

// "Log Files": the log file's name, the size in KB past which it is
// started anew, and whether it lives in the temporary directory.
class LogJobPropPage final : public PropertyPage {
 public:
  static constexpr int kFileNameControl = 1015;
  static constexpr int kSizeControl = 1017;
  static constexpr int kTempDirControl = 1035;

  LogJobPropPage(wxWindow* parent, LogSettingsValues& values);
  void LoadControls() override;
  bool CheckControls(bool report) override;
  void SaveControls() override;

  wxTextCtrl* FileName() const { return fileName_; }
  IntEntry* Size() const { return size_; }
  wxCheckBox* TempDir() const { return tempDir_; }

 private:
  LogSettingsValues& values_;
  wxTextCtrl* fileName_;
  IntEntry* size_;
  wxCheckBox* tempDir_;
};

// "Activity Log Properties": edits a copy of the log's settings; after OK
// Values() holds them, checked whole, for the caller to write to the
// running service.
class LogPropertiesDlg final : public PropertySheetDialog {
 public:
  LogPropertiesDlg(wxWindow* parent, const LogSettingsValues& values);
  const LogSettingsValues& Values() const { return values_; }
  LogJobPropPage* LogPage() const { return page_; }

 private:
  LogSettingsValues values_;
  LogJobPropPage* page_;
};

}  // namespace kestrum::console
