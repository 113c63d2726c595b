/*
 * Builds the shell or FTP form of a file operation from a set of values and reads the controls
 * back into a new set. The constructor adds the rows from top to bottom with the base class's
 * helpers and calls Finish last, since that sizes the dialog to the rows present. Both directions
 * depend on the kind, because only the FTP form has the server and login edits.
 */
#include "components/dialog_host/file_operation_dialog.h"

namespace kestrum {

FileOperationDialog::FileOperationDialog(wxWindow* owner, Kind kind, const FileOperationValues& v)
    : SettingsDialog(owner, kind == Kind::kFtp ? "FTP File Operation" : "Shell File Operation"), kind_(kind) {
  const bool ftp = kind == Kind::kFtp;
  if (ftp) {
    server_ = AddEdit(body(), kServerId, "Server", v.server);
    username_ = AddEdit(body(), kUsernameId, "Username", v.username);
    password_ = AddEdit(body(), kPasswordId, "Password", v.password, true);
  }
  from_ = AddEdit(body(), ftp ? kFtpFromId : kShellFromId, "From (may use wildcards , *.*, ?.* etc.) :", v.from,
                  false, true);
  to_ = AddEdit(body(), ftp ? kFtpToId : kShellToId, "To (destination directory or file name) :", v.to, false, true);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  body()->Add(row, 0, wxEXPAND | wxTOP, 6);
  wxStaticBoxSizer* operation = AddGroup(row, "Operation");
  copy_ = AddRadio(operation, kCopyId, "Copy", v.function == 1, true);
  move_ = AddRadio(operation, kMoveId, "Move", v.function == 2, false);
  // No member is kept for Delete: values() infers it when neither Copy nor Move is selected. A
  // stored function of 7 selects it and is read back as 3.
  AddRadio(operation, kDeleteId, "Delete", v.function != 1 && v.function != 2, false);
  row->AddSpacer(8);
  wxStaticBoxSizer* options = AddGroup(row, "Options");
  row->GetItem(options)->SetProportion(1);
  showDialog_ = AddCheck(options, kShowDialogId, "Show dialog", v.showDialog != 0);
  filesOnly_ = AddCheck(options, kFilesOnlyId, "Files only", v.filesOnly != 0);
  createDirs_ = AddCheck(options, kCreateDirsId, "Create destination directories", v.createDestDirectories != 0);
  Finish();
}

FileOperationValues FileOperationDialog::values() const {
  FileOperationValues v;
  // In the shell form these edits were not created and their pointers are null.
  if (kind_ == Kind::kFtp) {
    v.server = TextOf(server_);
    v.username = TextOf(username_);
    v.password = TextOf(password_);
  }
  v.from = TextOf(from_);
  v.to = TextOf(to_);
  v.showDialog = showDialog_->GetValue() ? 1 : 0;
  v.filesOnly = filesOnly_->GetValue() ? 1 : 0;
  v.createDestDirectories = createDirs_->GetValue() ? 1 : 0;
  v.function = copy_->GetValue() ? 1 : move_->GetValue() ? 2 : 3;
  return v;
}

}  // namespace kestrum
