#pragma once

#include <cstdint>

#include "components/VoExec/api/voexec_lib.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoSleep = MakeGuid("{4048C993-6C96-11D3-9F44-204C4F4F5020}");

// Pauses the calling thread. Default Timeout: 1000.
class IvoSleep : public IDispatch {
 public:
  // Milliseconds to pause (0 to 32767).
  virtual HRESULT get_Timeout(int16_t* value) = 0;
  virtual HRESULT put_Timeout(int16_t value) = 0;
  // Pauses Timeout milliseconds; a stop request of the calling job ends the
  // pause early. S_OK.
  virtual HRESULT Sleep() = 0;
  // The settings dialog: S_OK when it ended with OK (the values taken),
  // S_FALSE on Cancel or where no dialog can be shown.
  virtual HRESULT Configure() = 0;

 protected:
  ~IvoSleep() = default;
};

}  // namespace kestrum
