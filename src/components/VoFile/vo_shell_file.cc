/*
 * Holds the settings of a file operation as COM properties, runs the operation and lets a dialog
 * edit them. Execute copies fields into a request for RunShellFileOperation and turns its Status,
 * or an exception, into an HRESULT with error information. Configure copies the fields into the
 * dialog's values and takes them back only on OK.
 */
#include "components/VoFile/vo_shell_file.h"

#include <new>

#include "components/VoFile/shell_file_operation.h"
#include "components/dialog_host/file_operation_dialog.h"

namespace kestrum {
namespace {

constexpr char16_t kSource[] = u"VoFile.voShellFile.1";

}  // namespace

void* CvoShellFile::FindInterface(const IID& iid) {
  // The cast picks the ISupportErrorInfo base, whose address differs from that of the first base;
  // a plain `this` returned as void* would hand out the wrong vtable.
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return FindDualInterface(iid);
}

HRESULT CvoShellFile::InterfaceSupportsErrorInfo(const IID& iid) {
  return iid == IID_IvoShellFile ? S_OK : S_FALSE;
}

HRESULT CvoShellFile::GetLong(int32_t held, int32_t* value) {
  if (!value) return E_POINTER;
  *value = held;
  return S_OK;
}

HRESULT CvoShellFile::PutLong(int32_t* held, int32_t value) {
  *held = value;
  return S_OK;
}

HRESULT CvoShellFile::get_Function(int16_t* value) {
  if (!value) return E_POINTER;
  *value = static_cast<int16_t>(function_);
  return S_OK;
}

HRESULT CvoShellFile::put_Function(int16_t value) {
  // Widening keeps the sign: the bits 0xFFFF arrive as -1, are held as -1 and leave get_Function
  // as the same 16 bits.
  function_ = value;
  return S_OK;
}

HRESULT CvoShellFile::Execute() {
  try {
    ShellFileRequest request;
    request.from = from_.Utf8();
    request.to = to_.Utf8();
    request.function = function_;
    // Each nonzero value counts as true, so 1 and COM's VARIANT_TRUE (-1) mean the same.
    request.files_only = files_only_ != 0;
    request.create_dest_directories = create_dest_directories_ != 0;
    Status done = RunShellFileOperation(request);
    if (done.ok()) return S_OK;
    return ReportError(IID_IvoShellFile, kSource, done.message(), E_FAIL);
  } catch (const std::bad_alloc&) {
    return ReportError(IID_IvoShellFile, kSource, "Out of memory during the file operation",
                       E_OUTOFMEMORY);
  } catch (...) {
    return ReportError(IID_IvoShellFile, kSource, "The file operation failed unexpectedly", E_FAIL);
  }
}

HRESULT CvoShellFile::Configure() {
  return RunSettingsDialog([&](wxWindow* owner) {
    FileOperationValues shown;
    shown.from = from_.Utf8();
    shown.to = to_.Utf8();
    shown.showDialog = show_dialog_;
    shown.filesOnly = files_only_;
    shown.createDestDirectories = create_dest_directories_;
    shown.function = function_;
    FileOperationDialog dialog(owner, FileOperationDialog::Kind::kShell, shown);
    // The dialog has worked on a copy, so leaving here keeps every field as it was.
    if (dialog.ShowModal() != wxID_OK) return false;
    const FileOperationValues v = dialog.values();
    (void)from_.Put(BString::FromUtf8(v.from).get());
    (void)to_.Put(BString::FromUtf8(v.to).get());
    show_dialog_ = v.showDialog;
    files_only_ = v.filesOnly;
    create_dest_directories_ = v.createDestDirectories;
    function_ = v.function;
    return true;
  });
}

}  // namespace kestrum
