#pragma once

#include <wx/textctrl.h>

#include "console/logic/node_settings.h"
#include "console/ui/property_sheet.h"

namespace kestrum::console {

// "Properties": the node's id (read only) and name (a user job's only).
class JobPropPage final : public PropertyPage {
 public:
  static constexpr int kIdControl = 1001;
  static constexpr int kNameControl = 1002;

  JobPropPage(wxWindow* parent, NodeSettings& settings);
  void LoadControls() override;
  bool CheckControls(bool report) override;
  void SaveControls() override;
  wxTextCtrl* NameText() const { return name_; }
  wxTextCtrl* IdText() const { return id_; }

 private:
  NodeSettings& settings_;
  wxTextCtrl* id_;
  wxTextCtrl* name_;
};

// "Recovery": the retry timeout in milliseconds and the maximum retries,
// each 0 to 2147483647; a built-in service's are shown, not edited.
class RecoveryPropPage final : public PropertyPage {
 public:
  static constexpr int kTimeoutControl = 1006;
  static constexpr int kRetriesControl = 1007;

  RecoveryPropPage(wxWindow* parent, NodeSettings& settings);
  void LoadControls() override;
  bool CheckControls(bool report) override;
  void SaveControls() override;
  IntEntry* Timeout() const { return timeout_; }
  IntEntry* Retries() const { return retries_; }

 private:
  NodeSettings& settings_;
  IntEntry* timeout_;
  IntEntry* retries_;
};

// "Job Properties": edits a copy of a node's identity and retry rule; on OK
// the copy holds the new values, on Cancel it is as it was.
class JobPropertiesDlg final : public PropertySheetDialog {
 public:
  JobPropertiesDlg(wxWindow* parent, const NodeSettings& settings);
  const NodeSettings& Settings() const { return settings_; }
  JobPropPage* JobPage() const { return jobPage_; }
  RecoveryPropPage* RecoveryPage() const { return recoveryPage_; }

 private:
  NodeSettings settings_;
  JobPropPage* jobPage_;
  RecoveryPropPage* recoveryPage_;
};

}  // namespace kestrum::console
