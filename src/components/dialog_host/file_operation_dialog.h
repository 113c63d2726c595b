#pragma once

#include <cstdint>
#include <string>

#include "components/dialog_host/settings_dialog.h"

namespace kestrum {

// The settings of a copy, move or delete of files, as the file-operation
// dialogs show and store them.
struct FileOperationValues {
  std::string server;  // FTP only
  std::string username;
  std::string password;
  std::string from;
  std::string to;
  int32_t showDialog = 0;
  int32_t filesOnly = 0;
  int32_t createDestDirectories = 1;
  int32_t function = 1;  // 1 copy, 2 move, anything else delete
};

// "Shell File Operation" and "FTP File Operation": source and destination,
// the operation (exactly one of Copy, Move, Delete selected: Delete for any
// value but 1 and 2) and the three options; the FTP form adds server, user
// name and a masked password. OK stores Function 1, 2 or 3 and each option
// as 1 or 0.
class FileOperationDialog final : public SettingsDialog {
 public:
  enum class Kind { kShell, kFtp };
  // Control ids of both forms; the edits of the FTP form differ.
  static constexpr int kShellFromId = 201, kShellToId = 202;
  static constexpr int kServerId = 201, kUsernameId = 202, kPasswordId = 209, kFtpFromId = 210, kFtpToId = 211;
  static constexpr int kCopyId = 203, kMoveId = 204, kDeleteId = 205;
  static constexpr int kShowDialogId = 206, kFilesOnlyId = 207, kCreateDirsId = 208;

  FileOperationDialog(wxWindow* owner, Kind kind, const FileOperationValues& values);
  // The values shown, as OK stores them.
  FileOperationValues values() const;

 private:
  Kind kind_;
  wxTextCtrl* server_ = nullptr;
  wxTextCtrl* username_ = nullptr;
  wxTextCtrl* password_ = nullptr;
  wxTextCtrl* from_;
  wxTextCtrl* to_;
  wxRadioButton* copy_;
  wxRadioButton* move_;
  wxCheckBox* showDialog_;
  wxCheckBox* filesOnly_;
  wxCheckBox* createDirs_;
};

}  // namespace kestrum
