#pragma once

#include "components/VoConfig/api/voconfig_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoLogTextDlg = MakeGuid("{88663B5A-79C0-11D3-988D-204C4F4F5020}");

// Edits the line that a "Write Log" action writes. The member order is
// fixed: callers reach the members by their place.
class IvoLogTextDlg : public IDispatch {
 public:
  // The modal settings dialog: S_OK when closed with OK, S_FALSE when
  // cancelled or when no dialog can be shown.
  virtual HRESULT Configure() = 0;
  // The line's text (at most kLogTextMaxBytes bytes of UTF-8).
  virtual HRESULT get_Text(BSTR* value) = 0;
  virtual HRESULT put_Text(BSTR value) = 0;

 protected:
  ~IvoLogTextDlg() = default;
};

// The longest log text, in UTF-8 bytes, that the dialog accepts: what the
// action's stored field holds.
inline constexpr int kLogTextMaxBytes = 119;

}  // namespace kestrum
