/*
 * Builds the two settings dialogs and checks what is typed into the beep's. The constructors add
 * the edits to the body and then call Finish; the callers read the accessors after the dialog has
 * ended with OK.
 */
#include "components/VoSound/sound_dialogs.h"

#include "components/dialog_host/dialog_values.h"

namespace kestrum {

BeepDialog::BeepDialog(wxWindow* owner, int16_t frequency, int16_t duration)
    : SettingsDialog(owner, "Beep"), frequency_(frequency), duration_(duration) {
  frequencyEdit_ = AddEdit(body(), kFrequencyId, "Frequency :", std::to_string(frequency));
  durationEdit_ = AddEdit(body(), kDurationId, "Duration :", std::to_string(duration));
  Finish();
}

bool BeepDialog::Accept() {
  const int64_t frequency = ReadSignedDecimal(TextOf(frequencyEdit_));
  // This range is narrower than the 37 to 32767 that the interface itself accepts.
  if (auto refusal = RangeRefusal("Frequency", frequency, 40, 32000)) {
    Refuse(*refusal);
    return false;
  }
  const int64_t duration = ReadSignedDecimal(TextOf(durationEdit_));
  if (auto refusal = RangeRefusal("Duration", duration, 0, INT16_MAX)) {
    Refuse(*refusal);
    return false;
  }
  // Both values are stored only after both passed, so a refusal leaves the old pair intact. The
  // checked ranges fit int16_t, so the casts lose nothing.
  frequency_ = static_cast<int16_t>(frequency);
  duration_ = static_cast<int16_t>(duration);
  return true;
}

WaveSoundDialog::WaveSoundDialog(wxWindow* owner, const std::string& sound) : SettingsDialog(owner, "Wave Sound") {
  soundEdit_ = AddEdit(body(), kSoundId, "Sound file :", sound);
  soundEdit_->SetMinSize(wxSize(FromDIP(320), -1));
  Finish();
}

}  // namespace kestrum
