#pragma once

#include <cstdint>

#include "components/VoSound/api/ivo_beep.h"
#include "components/VoSound/vosound_type_library.h"
#include "platform/com/dispatch_table.h"

namespace kestrum {

// The class behind voBeep: a synthesized sine tone on ALSA's default device.
class CvoBeep : public DispatchImpl<IvoBeep, kIvoBeepTypeInfo> {
 public:
  static constexpr int16_t kDefaultFrequency = 100;
  static constexpr int16_t kDefaultDuration = 1;

  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT get_Frequency(int16_t* value) override;
  HRESULT put_Frequency(int16_t value) override;
  HRESULT get_Duration(int16_t* value) override;
  HRESULT put_Duration(int16_t value) override;
  HRESULT Execute() override;
  // The "Beep" dialog; S_OK when it ended with OK, S_FALSE otherwise or
  // where no dialog can be shown.
  HRESULT Configure() override;

 private:
  int16_t frequency_ = kDefaultFrequency;
  int16_t duration_ = kDefaultDuration;
};

}  // namespace kestrum
