/*
 * Shows the object's settings in a modal dialog that works on a copy of them, and writes the
 * edited values back into the properties only after the user confirms with OK.
 */
#include "components/VoSock/vo_ftp_shell_file.h"

#include "components/dialog_host/file_operation_dialog.h"

namespace kestrum {

HRESULT CvoFTPShellFile::Configure() {
  return RunSettingsDialog([&](wxWindow* owner) {
    FileOperationValues shown;
    shown.server = server_.Utf8();
    shown.username = username_.Utf8();
    shown.password = password_.Utf8();
    shown.from = from_.Utf8();
    shown.to = to_.Utf8();
    shown.showDialog = show_dialog_;
    shown.filesOnly = files_only_;
    shown.createDestDirectories = create_dest_directories_;
    shown.function = function_;
    FileOperationDialog dialog(owner, FileOperationDialog::Kind::kFtp, shown);
    // Leaving before the first Put keeps every setting as it was when the user cancels. The false
    // and true results tell RunSettingsDialog which of the two happened.
    if (dialog.ShowModal() != wxID_OK) return false;
    const FileOperationValues v = dialog.values();
    (void)from_.Put(BString::FromUtf8(v.from).get());
    (void)to_.Put(BString::FromUtf8(v.to).get());
    show_dialog_ = v.showDialog;
    files_only_ = v.filesOnly;
    create_dest_directories_ = v.createDestDirectories;
    function_ = static_cast<int16_t>(v.function);
    (void)server_.Put(BString::FromUtf8(v.server).get());
    (void)username_.Put(BString::FromUtf8(v.username).get());
    (void)password_.Put(BString::FromUtf8(v.password).get());
    return true;
  });
}

}  // namespace kestrum
