#pragma once

#include <cstdint>

#include "components/VoSound/api/vosound_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoWaveSound = MakeGuid("{296A9482-7283-11D3-9179-0004AC780A2A}");

// Plays a wave sound file on the default sound device. Defaults: no Sound,
// IsFile 1.
class IvoWaveSound : public IDispatch {
 public:
  // The path of the wave (PCM RIFF) file to play.
  virtual HRESULT get_Sound(BSTR* value) = 0;
  virtual HRESULT put_Sound(BSTR value) = 0;
  // Non-zero: Sound names a file. There are no named system sounds here, so
  // Sound is taken as a file's path either way.
  virtual HRESULT get_IsFile(int32_t* value) = 0;
  virtual HRESULT put_IsFile(int32_t value) = 0;
  // Plays the whole sound and returns when it has ended (early when the
  // calling job is asked to stop). S_OK; E_FAIL when there is no sound, the
  // file is missing, unreadable or not a PCM wave, or the device fails.
  virtual HRESULT Execute() = 0;
  // The settings dialog: S_OK when it ended with OK (the values taken),
  // S_FALSE on Cancel or where no dialog can be shown.
  virtual HRESULT Configure() = 0;

 protected:
  ~IvoWaveSound() = default;
};

}  // namespace kestrum
