#pragma once

#include <cstdint>

#include "components/Vcomndlg/api/vcomndlg_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoFileDialog = MakeGuid("{750707E8-739E-11D3-9F50-204C4F4F5020}");

// The open or save file dialog, its chosen path split into folder and name.
class IvoFileDialog : public IDispatch {
 public:
  // Runs an open dialog (`bFileOpen` non-zero) or a save dialog and sets
  // File, FilePath and FileName; all three empty when it was cancelled or
  // cannot be shown. S_OK in every case.
  virtual HRESULT Show(int32_t bFileOpen) = 0;
  virtual HRESULT get_InitialDirectory(BSTR* value) = 0;
  virtual HRESULT put_InitialDirectory(BSTR value) = 0;
  // The dialog's title; "File" by default.
  virtual HRESULT get_Title(BSTR* value) = 0;
  virtual HRESULT put_Title(BSTR value) = 0;
  // The full path chosen by the last Show.
  virtual HRESULT get_File(BSTR* value) = 0;
  // Descriptions and patterns alternating, separated by '|' (a closing '|'
  // is allowed): "Cabinets|*.cab|All files|*".
  virtual HRESULT get_Filter(BSTR* value) = 0;
  virtual HRESULT put_Filter(BSTR value) = 0;
  // The folder part of File, ending with "/".
  virtual HRESULT get_FilePath(BSTR* value) = 0;
  // The name part of File.
  virtual HRESULT get_FileName(BSTR* value) = 0;

 protected:
  ~IvoFileDialog() = default;
};

}  // namespace kestrum
