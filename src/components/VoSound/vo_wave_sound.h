#pragma once

#include <cstdint>

#include "components/VoSound/api/ivo_wave_sound.h"
#include "components/VoSound/vosound_type_library.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/text_property.h"

namespace kestrum {

// The class behind voWaveSound: a PCM wave file played on ALSA's default
// device, its sample data passed on unchanged.
class CvoWaveSound : public DispatchImpl<IvoWaveSound, kIvoWaveSoundTypeInfo> {
 public:
  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT get_Sound(BSTR* value) override { return sound_.Get(value); }
  HRESULT put_Sound(BSTR value) override { return sound_.Put(value); }
  HRESULT get_IsFile(int32_t* value) override;
  HRESULT put_IsFile(int32_t value) override;
  HRESULT Execute() override;
  // The "Wave Sound" dialog; S_OK when it ended with OK.
  HRESULT Configure() override;

 private:
  TextProperty sound_;
  int32_t isFile_ = 1;
};

}  // namespace kestrum
