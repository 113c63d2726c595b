#pragma once

#include "components/Vcomndlg/api/vcomndlg_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoWait = MakeGuid("{FEB71BDF-51B0-11D3-9159-0004AC780A2A}");

// The "Wait" window: a message and "Please wait...", shown while the
// caller works. The caller keeps handling its thread's window events
// meanwhile, so that the window stays drawn.
class IvoWait : public IDispatch {
 public:
  // Shows the window with Message, drawn at once; shown again, it shows
  // the current Message in the one window. S_OK; S_FALSE where no window
  // can be shown.
  virtual HRESULT Show() = 0;
  virtual HRESULT get_Message(BSTR* value) = 0;
  virtual HRESULT put_Message(BSTR value) = 0;
  // Removes the window if it is shown. S_OK.
  virtual HRESULT Hide() = 0;

 protected:
  ~IvoWait() = default;
};

}  // namespace kestrum
