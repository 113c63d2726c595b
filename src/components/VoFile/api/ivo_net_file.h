#pragma once

#include <cstdint>

#include "components/VoFile/api/vofile_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoNetFile = MakeGuid("{2809A619-71DB-11D3-9179-0004AC780A2A}");

// Connects network shares to local names and disconnects them.
class IvoNetFile : public IDispatch {
 public:
  // Mounts the share `strRemoteName` (smb://server/share or //server/share)
  // with Username and Password and makes the path `strLocalName` a link to
  // it: S_OK, or E_FAIL with the reason as error information.
  virtual HRESULT MapDrive(BSTR strLocalName, BSTR strRemoteName) = 0;
  virtual HRESULT get_Username(BSTR* value) = 0;
  virtual HRESULT put_Username(BSTR value) = 0;
  virtual HRESULT get_Password(BSTR* value) = 0;
  virtual HRESULT put_Password(BSTR value) = 0;
  // Unmounts the share that the link `strLocalName` leads to (even with
  // files open when `bForce` is non-zero) and removes the link: S_OK, or
  // E_FAIL with the reason as error information.
  virtual HRESULT UnmapDrive(BSTR strLocalName, int32_t bForce) = 0;

 protected:
  ~IvoNetFile() = default;
};

}  // namespace kestrum
