#pragma once

#include <cstdint>
#include <string>

#include "components/dialog_host/settings_dialog.h"

namespace kestrum {

// "Beep": the tone's frequency and duration. OK refuses a frequency outside
// 40 - 32000 (and a duration outside 0 - 32767, which would wrap or become
// no tone) and stays open.
class BeepDialog final : public SettingsDialog {
 public:
  static constexpr int kFrequencyId = 201;
  static constexpr int kDurationId = 202;

  BeepDialog(wxWindow* owner, int16_t frequency, int16_t duration);
  int16_t frequency() const { return frequency_; }
  int16_t duration() const { return duration_; }

 private:
  bool Accept() override;

  wxTextCtrl* frequencyEdit_;
  wxTextCtrl* durationEdit_;
  int16_t frequency_;
  int16_t duration_;
};

// "Wave Sound": the sound file's path.
class WaveSoundDialog final : public SettingsDialog {
 public:
  static constexpr int kSoundId = 203;

  WaveSoundDialog(wxWindow* owner, const std::string& sound);
  std::string sound() const { return TextOf(soundEdit_); }

 private:
  wxTextCtrl* soundEdit_;
};

}  // namespace kestrum
