#pragma once

#include <cstdint>

#include "components/VoSock/api/vosock_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoFTPShellFile = MakeGuid("{2809A613-71DB-11D3-9179-0004AC780A2A}");

// The settings of an FTP file operation. Execute carries out nothing.
class IvoFTPShellFile : public IDispatch {
 public:
  virtual HRESULT get_CreateDestDirectories(int32_t* value) = 0;
  virtual HRESULT put_CreateDestDirectories(int32_t value) = 0;
  virtual HRESULT get_FilesOnly(int32_t* value) = 0;
  virtual HRESULT put_FilesOnly(int32_t value) = 0;
  // 1 copy, 2 move, 3 delete.
  virtual HRESULT get_Function(int16_t* value) = 0;
  virtual HRESULT put_Function(int16_t value) = 0;
  virtual HRESULT get_ShowDialog(int32_t* value) = 0;
  virtual HRESULT put_ShowDialog(int32_t value) = 0;
  // The source; may hold wildcards.
  virtual HRESULT get_From(BSTR* value) = 0;
  virtual HRESULT put_From(BSTR value) = 0;
  // The destination folder or file name.
  virtual HRESULT get_To(BSTR* value) = 0;
  virtual HRESULT put_To(BSTR value) = 0;
  // The settings dialog; S_OK on OK, else S_FALSE.
  virtual HRESULT Configure() = 0;
  // S_OK; carries out nothing.
  virtual HRESULT Execute() = 0;
  virtual HRESULT get_Server(BSTR* value) = 0;
  virtual HRESULT put_Server(BSTR value) = 0;
  virtual HRESULT get_Username(BSTR* value) = 0;
  virtual HRESULT put_Username(BSTR value) = 0;
  virtual HRESULT get_Password(BSTR* value) = 0;
  virtual HRESULT put_Password(BSTR value) = 0;

 protected:
  ~IvoFTPShellFile() = default;
};

}  // namespace kestrum
