#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "components/VoSound/api/ivo_beep.h"
#include "components/VoSound/api/ivo_wave_sound.h"
#include "platform/com/com_ptr.h"
#include "support/scoped_env.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum::test {

// Where the build put VoSound.
inline const char kVoSoundPath[] = KESTRUM_VOSOUND_PATH;

// A test that creates VoSound's classes by class identifier, with ALSA's
// default device pointed at a file sink: what is played lands, byte for
// byte, in sink().
class VoSoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ComPtr<IvoBeep> NewBeep();
  ComPtr<IvoWaveSound> NewWaveSound();

  // Points the default device at a sound card that does not exist.
  void UseMissingDevice();
  const std::string& sink() const { return sink_; }

  TempDir dir_;
  std::string sink_ = dir_.File("played.raw");
  std::string config_ = dir_.File("asound.conf");
  std::unique_ptr<ScopedEnv> alsaConfig_;
  std::unique_ptr<ScopedRegistry> ownRegistry_;
};

// A wave file: a RIFF header, a format chunk of `formatTag` (1 plain PCM,
// 0xFFFE extensible PCM, 3 float), an odd-sized chunk that players skip,
// and `data` in its data chunk; `declaredDataSize` overrides the data
// chunk's size field when set.
std::string MakeWave(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
                     int64_t declaredDataSize = -1);

}  // namespace kestrum::test
