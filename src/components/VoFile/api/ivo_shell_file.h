#pragma once

#include <cstdint>

#include "components/VoFile/api/vofile_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoShellFile = MakeGuid("{15481376-6E9F-11D3-9F48-204C4F4F5020}");

// Copies, moves or deletes files and folders on the local file systems.
class IvoShellFile : public IDispatch {
 public:
  // Carries out Function on From and To: S_OK when every item was copied,
  // moved or deleted (or Function names no operation), else E_FAIL with the
  // reasons as error information.
  virtual HRESULT Execute() = 0;
  // 1 copy, 2 move, 3 delete; other values carry out nothing.
  virtual HRESULT get_Function(int16_t* value) = 0;
  virtual HRESULT put_Function(int16_t value) = 0;
  // One path; its last part may hold the wildcards `*` and `?`.
  virtual HRESULT get_From(BSTR* value) = 0;
  virtual HRESULT put_From(BSTR value) = 0;
  // The destination folder or file name.
  virtual HRESULT get_To(BSTR* value) = 0;
  virtual HRESULT put_To(BSTR value) = 0;
  virtual HRESULT get_ShowDialog(int32_t* value) = 0;
  virtual HRESULT put_ShowDialog(int32_t value) = 0;
  // Non-zero: wildcards match files only.
  virtual HRESULT get_FilesOnly(int32_t* value) = 0;
  virtual HRESULT put_FilesOnly(int32_t value) = 0;
  // Non-zero: the folder holding To is created before a copy or move.
  virtual HRESULT get_CreateDestDirectories(int32_t* value) = 0;
  virtual HRESULT put_CreateDestDirectories(int32_t value) = 0;
  // The settings dialog; S_OK on OK, else S_FALSE.
  virtual HRESULT Configure() = 0;

 protected:
  ~IvoShellFile() = default;
};

}  // namespace kestrum
