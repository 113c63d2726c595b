/*
 * Plays the wave file whose path is held in the Sound property. Execute opens the file anew on
 * each call and streams it to the default device through a callback; whatever goes wrong on the
 * way is reported as a plain E_FAIL.
 */
#include "components/VoSound/vo_wave_sound.h"

#include "components/VoSound/pcm_output.h"
#include "components/VoSound/sound_dialogs.h"
#include "components/VoSound/wave_file.h"

namespace kestrum {

HRESULT CvoWaveSound::get_IsFile(int32_t* value) {
  if (!value) return E_POINTER;
  *value = isFile_;
  return S_OK;
}

// The value is stored and handed back, but Execute does not consult it.
HRESULT CvoWaveSound::put_IsFile(int32_t value) {
  isFile_ = value;
  return S_OK;
}

HRESULT CvoWaveSound::Execute() {
  try {
    // Without a sound there is nothing to play; no default sound stands in.
    const std::string path = sound_.Utf8();
    if (path.empty()) return E_FAIL;
    Result<WaveFile> wave = WaveFile::Open(path);
    if (!wave.ok()) return E_FAIL;
    const Status played = PlayOnDefaultDevice(
        wave->format(), [&](std::span<uint8_t> buffer) -> Result<size_t> { return wave->Read(buffer); });
    return played.ok() ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CvoWaveSound::Configure() {
  return RunSettingsDialog([&](wxWindow* owner) {
    WaveSoundDialog dialog(owner, sound_.Utf8());
    if (dialog.ShowModal() != wxID_OK) return false;
    // OK alone is not enough: if the new path cannot be stored, the dialog counts as not accepted.
    return sound_.Put(BString::FromUtf8(dialog.sound()).get()) == S_OK;
  });
}

}  // namespace kestrum
