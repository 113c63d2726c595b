#pragma once

#include <cstdint>

#include "components/VoExec/api/voexec_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoAppExec = MakeGuid("{9E41B301-6705-11D3-9F3B-204C4F4F5020}");

// Starts an external program and waits a bounded time for it to end.
// Defaults: no AppName, CmdLine or CurrDir; Timeout 5000.
class IvoAppExec : public IDispatch {
 public:
  // The program to start, a full path.
  virtual HRESULT get_AppName(BSTR* value) = 0;
  virtual HRESULT put_AppName(BSTR value) = 0;
  // Starts AppName with the words of CmdLine as its arguments, in CurrDir,
  // and waits up to Timeout milliseconds (-1: until it ends) for it. S_OK
  // once the program started, whether or not it ended in time (a program
  // still running goes on running); E_FAIL when it could not be started.
  // A stop request of the calling job ends the wait as the time-out does.
  virtual HRESULT Execute() = 0;
  // The program's arguments, split into words by shell quoting rules
  // without any expansion. With no AppName, its first word is the program.
  virtual HRESULT get_CmdLine(BSTR* value) = 0;
  virtual HRESULT put_CmdLine(BSTR value) = 0;
  // The program's working directory; none: the caller's.
  virtual HRESULT get_CurrDir(BSTR* value) = 0;
  virtual HRESULT put_CurrDir(BSTR value) = 0;
  // Milliseconds to wait (0 to 32767), or -1 to wait until the program ends.
  virtual HRESULT get_Timeout(int16_t* value) = 0;
  virtual HRESULT put_Timeout(int16_t value) = 0;
  // The settings dialog: S_OK when it ended with OK (the values taken),
  // S_FALSE on Cancel or where no dialog can be shown.
  virtual HRESULT Configure() = 0;

 protected:
  ~IvoAppExec() = default;
};

}  // namespace kestrum
