/*
 * Gives each test a silent ALSA default device that records to a file, a running component runtime
 * and a registered VoSound, and builds wave files in memory for it to play. SetUp writes the ALSA
 * configuration and points the environment at it before any object exists. UseMissingDevice
 * rewrites that same file, so a test must call it before playing.
 */
#include "vosound_test.h"

#include <cstdlib>

#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "support/component_registration.h"
#include "support/test_files.h"

namespace kestrum::test {

namespace {

// RIFF numbers are little-endian: 0x1234 is appended as 34 12.
void Append16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
void Append32(std::string* out, uint32_t v) {
  Append16(out, static_cast<uint16_t>(v & 0xFFFF));
  Append16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

void VoSoundTest::SetUp() {
  // ALSA_CONFIG_PATH replaces the standard configuration, so the first line pulls that in again.
  // The "!" overrides the default device instead of merging with it, the null slave needs no sound
  // card, and the raw format keeps a header out of the sink.
  WriteFile(config_, "</usr/share/alsa/alsa.conf>\npcm.!default { type file; slave.pcm \"null\"; file \"" + sink_ +
                         "\"; format \"raw\" }\n");
  alsaConfig_ = std::make_unique<ScopedEnv>("ALSA_CONFIG_PATH", config_);
  ASSERT_EQ(CoInitialize(), S_OK);
  const char* registered = std::getenv("KESTRUM_TEST_COMPONENTS_REGISTERED");
  if (!registered || std::string(registered) != "1") {
    ownRegistry_ = std::make_unique<ScopedRegistry>();
    ASSERT_EQ(RegisterComponentLibrary(kVoSoundPath), "");
  }
}

void VoSoundTest::TearDown() { CoUninitialize(); }

void VoSoundTest::UseMissingDevice() {
  WriteFile(config_, "</usr/share/alsa/alsa.conf>\npcm.!default { type hw; card 29 }\n");
}

ComPtr<IvoBeep> VoSoundTest::NewBeep() {
  ComPtr<IvoBeep> object;
  HRESULT hr = CoCreateInstance(CLSID_voBeep, nullptr, CLSCTX_INPROC_SERVER, IID_IvoBeep, object.ReceiveVoid());
  EXPECT_EQ(hr, S_OK) << HresultName(hr) << ": " << TakeErrorText();
  return object;
}

ComPtr<IvoWaveSound> VoSoundTest::NewWaveSound() {
  ComPtr<IvoWaveSound> object;
  HRESULT hr =
      CoCreateInstance(CLSID_voWaveSound, nullptr, CLSCTX_INPROC_SERVER, IID_IvoWaveSound, object.ReceiveVoid());
  EXPECT_EQ(hr, S_OK) << HresultName(hr) << ": " << TakeErrorText();
  return object;
}

std::string MakeWave(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
                     int64_t declaredDataSize) {
  std::string fmt;
  // Bytes per frame: 24-bit stereo gives 2 * 24 / 8 = 6, and at 48000 Hz a byte rate of 288000.
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
  Append16(&fmt, formatTag);
  Append16(&fmt, channels);
  Append32(&fmt, rate);
  Append32(&fmt, rate * blockAlign);
  Append16(&fmt, blockAlign);
  Append16(&fmt, bits);
  // The extension adds 24 bytes, its own two-byte size field and the 22 bytes that field counts,
  // so the format chunk grows from 16 to 40 bytes.
  if (formatTag == 0xFFFE) {
    Append16(&fmt, 22);
    Append16(&fmt, bits);
    Append32(&fmt, 0);  // speaker mask
    Append16(&fmt, 1);  // sub-format: PCM
    // The explicit length is needed because the literal starts with a zero byte, where a plain
    // conversion would stop.
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string body = "WAVE";
  body += "fmt ";
  Append32(&body, static_cast<uint32_t>(fmt.size()));
  body += fmt;
  body += "LIST";  // an odd-sized chunk: its pad byte must be skipped too
  Append32(&body, 3);
  body += std::string("abc\0", 4);
  body += "data";
  // The parameter is 64 bits wide so that 0xFFFFFFFF can be declared while a negative value still
  // means "use the real size".
  Append32(&body, declaredDataSize >= 0 ? static_cast<uint32_t>(declaredDataSize) : static_cast<uint32_t>(data.size()));
  body += data;
  std::string wave = "RIFF";
  // The RIFF size counts from "WAVE" on, 8 bytes less than the whole file.
  Append32(&wave, static_cast<uint32_t>(body.size()));
  return wave + body;
}

}  // namespace kestrum::test
