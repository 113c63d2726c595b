#pragma once

#include <cstdint>

#include "components/VoRas/api/voras_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoRasConn = MakeGuid("{9E41B303-6705-11D3-9F3B-204C4F4F5020}");

// VoRas's dial-up connection: dials a pppd peers entry, tells whether its
// link is up and hangs it up. Methods answer S_OK on success, S_FALSE for
// "not connected", E_ABORT when the dial reported an error and E_FAIL for
// every other failure; no method sets error information.
class IvoRasConn : public IDispatch {
 public:
  // The peers entry: a plain file name in the peers directory.
  virtual HRESULT get_Entry(BSTR* value) = 0;
  virtual HRESULT put_Entry(BSTR value) = 0;
  // Ends a dial in progress on this object as cancelled.
  virtual HRESULT DialError() = 0;
  virtual HRESULT get_Username(BSTR* value) = 0;
  virtual HRESULT put_Username(BSTR value) = 0;
  virtual HRESULT get_Password(BSTR* value) = 0;
  virtual HRESULT put_Password(BSTR value) = 0;
  virtual HRESULT get_Domain(BSTR* value) = 0;
  virtual HRESULT put_Domain(BSTR value) = 0;
  // S_OK when the entry's link is up (the object then holds it), else S_FALSE.
  virtual HRESULT IsConnected() = 0;
  // Connects the entry unless it is connected already.
  virtual HRESULT Dial() = 0;
  // Hangs up the entry's link (or, with ForceHangup, the link last held).
  virtual HRESULT Hangup() = 0;
  virtual HRESULT get_ForceHangup(int32_t* value) = 0;
  virtual HRESULT put_ForceHangup(int32_t value) = 0;
  virtual HRESULT get_ShowDialog(int32_t* value) = 0;
  virtual HRESULT put_ShowDialog(int32_t value) = 0;
  // The settings dialog: S_OK on OK, S_FALSE otherwise.
  virtual HRESULT Configure() = 0;
  virtual HRESULT get_EntryEditDlg(int32_t* value) = 0;
  virtual HRESULT put_EntryEditDlg(int32_t value) = 0;

 protected:
  ~IvoRasConn() = default;
};

}  // namespace kestrum
