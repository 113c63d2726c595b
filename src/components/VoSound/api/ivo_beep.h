#pragma once

#include <cstdint>

#include "components/VoSound/api/vosound_lib.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoBeep = MakeGuid("{296A947F-7283-11D3-9179-0004AC780A2A}");

// The frequencies, in hertz, that a beep can sound; others fail.
inline constexpr int kBeepMinFrequency = 37;
inline constexpr int kBeepMaxFrequency = 32767;

// Sounds a tone on the default sound device. Defaults: 100 Hz for 1 ms.
class IvoBeep : public IDispatch {
 public:
  // The tone's frequency in hertz (kBeepMinFrequency to kBeepMaxFrequency).
  virtual HRESULT get_Frequency(int16_t* value) = 0;
  virtual HRESULT put_Frequency(int16_t value) = 0;
  // The tone's length in milliseconds; a negative one sounds nothing.
  virtual HRESULT get_Duration(int16_t* value) = 0;
  virtual HRESULT put_Duration(int16_t value) = 0;
  // Sounds the tone and returns when it has ended (early when the calling
  // job is asked to stop). S_OK; E_FAIL for a frequency out of range or a
  // device that cannot play it.
  virtual HRESULT Execute() = 0;
  // The settings dialog: S_OK when it ended with OK (the values taken),
  // S_FALSE on Cancel or where no dialog can be shown.
  virtual HRESULT Configure() = 0;

 protected:
  ~IvoBeep() = default;
};

}  // namespace kestrum
