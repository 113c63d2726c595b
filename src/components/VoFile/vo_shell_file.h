#pragma once

#include <cstdint>

#include "components/VoFile/api/ivo_shell_file.h"
#include "components/VoFile/vofile_type_library.h"
#include "platform/com/error_info.h"
#include "platform/com/text_property.h"

namespace kestrum {

// The class behind voShellFile: its settings, and Execute by
// RunShellFileOperation. Failures carry their reasons as error information,
// which ISupportErrorInfo announces for IvoShellFile.
class CvoShellFile : public DispatchImpl<IvoShellFile, kIvoShellFileTypeInfo>,
                     public ISupportErrorInfo {
 public:
  void* FindInterface(const IID& iid);

  HRESULT Execute() override;
  HRESULT get_Function(int16_t* value) override;
  HRESULT put_Function(int16_t value) override;
  HRESULT get_From(BSTR* value) override { return from_.Get(value); }
  HRESULT put_From(BSTR value) override { return from_.Put(value); }
  HRESULT get_To(BSTR* value) override { return to_.Get(value); }
  HRESULT put_To(BSTR value) override { return to_.Put(value); }
  HRESULT get_ShowDialog(int32_t* value) override { return GetLong(show_dialog_, value); }
  HRESULT put_ShowDialog(int32_t value) override { return PutLong(&show_dialog_, value); }
  HRESULT get_FilesOnly(int32_t* value) override { return GetLong(files_only_, value); }
  HRESULT put_FilesOnly(int32_t value) override { return PutLong(&files_only_, value); }
  HRESULT get_CreateDestDirectories(int32_t* value) override {
    return GetLong(create_dest_directories_, value);
  }
  HRESULT put_CreateDestDirectories(int32_t value) override {
    return PutLong(&create_dest_directories_, value);
  }
  // The settings dialog is not built yet: nothing changes.
  // The "Shell File Operation" dialog.
  HRESULT Configure() override;

  HRESULT InterfaceSupportsErrorInfo(const IID& iid) override;

 private:
  static HRESULT GetLong(int32_t held, int32_t* value);
  static HRESULT PutLong(int32_t* held, int32_t value);

  TextProperty from_;
  TextProperty to_;
  int32_t show_dialog_ = 0;
  int32_t files_only_ = 0;
  int32_t create_dest_directories_ = 1;
  // A 16-bit value held widened with its sign.
  int32_t function_ = 1;
};

}  // namespace kestrum
