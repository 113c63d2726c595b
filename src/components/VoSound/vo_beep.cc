/*
 * Holds a beep's frequency and duration and plays them as a generated tone. The setters store
 * values unchecked; Execute tests the frequency and then feeds a Tone to the default device,
 * blocking until it ends.
 */
#include "components/VoSound/vo_beep.h"

#include "components/VoSound/pcm_output.h"
#include "components/VoSound/sound_dialogs.h"
#include "components/VoSound/tone.h"

namespace kestrum {

HRESULT CvoBeep::get_Frequency(int16_t* value) {
  if (!value) return E_POINTER;
  *value = frequency_;
  return S_OK;
}

HRESULT CvoBeep::put_Frequency(int16_t value) {
  frequency_ = value;
  return S_OK;
}

HRESULT CvoBeep::get_Duration(int16_t* value) {
  if (!value) return E_POINTER;
  *value = duration_;
  return S_OK;
}

HRESULT CvoBeep::put_Duration(int16_t value) {
  duration_ = value;
  return S_OK;
}

HRESULT CvoBeep::Execute() {
  try {
    if (frequency_ < kBeepMinFrequency || frequency_ > kBeepMaxFrequency) return E_FAIL;
    // A negative duration sounds nothing rather than a tone of days.
    Tone tone(frequency_, duration_);
    // The callback holds tone by reference, which works because playing ends before this call
    // returns.
    const Status played =
        PlayOnDefaultDevice(Tone::Format(), [&](std::span<uint8_t> buffer) -> Result<size_t> { return tone.Fill(buffer); });
    return played.ok() ? S_OK : E_FAIL;
  } catch (...) {
    // Exceptions stop here, as a COM caller expects an HRESULT.
    return E_FAIL;
  }
}

HRESULT CvoBeep::Configure() {
  return RunSettingsDialog([&](wxWindow* owner) {
    BeepDialog dialog(owner, frequency_, duration_);
    if (dialog.ShowModal() != wxID_OK) return false;
    // The fields change only after OK, so Cancel keeps the previous settings.
    frequency_ = dialog.frequency();
    duration_ = dialog.duration();
    return true;
  });
}

}  // namespace kestrum
