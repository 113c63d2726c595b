// voBeep sounding a synthesized tone into ALSA's file sink.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/com/thread_stop_slot.h"
#include "platform/wake_fd.h"
#include "support/test_files.h"
#include "vosound_test.h"

namespace kestrum::test {
namespace {

// Mono 16-bit samples at this rate.
constexpr int kRate = 96000;

// Reads the raw bytes as low byte first. An odd byte at the end is dropped: 5 bytes give 2
// samples.
std::vector<int16_t> Samples(const std::string& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // The casts to uint8_t matter where char is signed: the bytes 80 01 must give 0x0180, but a
    // sign-extended low byte would overwrite the high one.
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

// Rising zero crossings: one per period of the tone.
int Periods(const std::vector<int16_t>& samples) {
  int n = 0;
  // Zero counts as non-negative, so -5, 0, 3 is one crossing. A tone that starts at zero has no
  // crossing at its very start.
  for (size_t i = 1; i < samples.size(); ++i) n += samples[i - 1] < 0 && samples[i] >= 0;
  return n;
}

using BeepTest = VoSoundTest;

TEST_F(BeepTest, SoundsTheFrequencyForTheDuration) {
  struct Case {
    int16_t frequency, duration;
  };
  // 37 is the lowest frequency that sounds, as 36 is refused in a test below; 32767 is the largest
  // an int16_t holds.
  for (const Case c : {Case{440, 500}, Case{1000, 250}, Case{37, 1000}, Case{32767, 20}}) {
    SCOPED_TRACE(std::to_string(c.frequency) + " Hz, " + std::to_string(c.duration) + " ms");
    ComPtr<IvoBeep> beep = NewBeep();
    ASSERT_EQ(beep->put_Frequency(c.frequency), S_OK);
    ASSERT_EQ(beep->put_Duration(c.duration), S_OK);
    ASSERT_EQ(beep->Execute(), S_OK);
    const std::vector<int16_t> samples = Samples(ReadFile(sink()));
    // 440 Hz for 500 ms needs 96000 * 500 / 1000 = 48000 samples. The exact size also shows that
    // each run replaces the sink's content instead of adding to it.
    EXPECT_EQ(samples.size(), static_cast<size_t>(kRate) * c.duration / 1000);
    const int expected = c.frequency * c.duration / 1000;
    // The division drops fractions (32767 * 20 / 1000 is 655, not 655.34), and the cut at either
    // end can lose a crossing, hence the tolerance of one.
    EXPECT_NEAR(Periods(samples), expected, 1);
  }
}

TEST_F(BeepTest, ANewBeepSoundsAHundredHertzForAMillisecond) {
  ComPtr<IvoBeep> beep = NewBeep();
  int16_t frequency = 0, duration = 0;
  EXPECT_EQ(beep->get_Frequency(&frequency), S_OK);
  EXPECT_EQ(beep->get_Duration(&duration), S_OK);
  EXPECT_EQ(frequency, 100);
  EXPECT_EQ(duration, 1);
  EXPECT_EQ(beep->Configure(), S_FALSE);
  ASSERT_EQ(beep->Execute(), S_OK);
  // One millisecond is 96 samples of two bytes, 192 bytes in all.
  EXPECT_EQ(ReadFile(sink()).size(), static_cast<size_t>(kRate / 1000 * 2));
}

// A frequency out of range fails and sounds nothing; a negative duration
// sounds nothing rather than a tone of days.
TEST_F(BeepTest, AFrequencyOutOfRangeFailsAndANegativeDurationSoundsNothing) {
  ComPtr<IvoBeep> beep = NewBeep();
  for (int16_t frequency : {36, 0, -1, -32768}) {
    SCOPED_TRACE(frequency);
    // The setter takes values out of range; the refusal comes from Execute.
    ASSERT_EQ(beep->put_Frequency(frequency), S_OK);
    EXPECT_EQ(beep->Execute(), E_FAIL);
    EXPECT_FALSE(Exists(sink()));
  }
  ASSERT_EQ(beep->put_Frequency(440), S_OK);
  ASSERT_EQ(beep->put_Duration(-1), S_OK);
  EXPECT_EQ(beep->Execute(), S_OK);
  EXPECT_EQ(ReadFile(sink()), "");
}

TEST_F(BeepTest, AMissingDeviceFails) {
  UseMissingDevice();
  ComPtr<IvoBeep> beep = NewBeep();
  EXPECT_EQ(beep->Execute(), E_FAIL);
}

// The calling job's stop request cuts the tone short.
TEST_F(BeepTest, AStopRequestEndsTheTone) {
  WakeFd stop;
  ThreadStopScope scope(stop.fd());
  // The stop is already pending when Execute begins, so not one sample of the 32-second tone is
  // expected in the sink.
  stop.Set();
  ComPtr<IvoBeep> beep = NewBeep();
  ASSERT_EQ(beep->put_Duration(32767), S_OK);
  EXPECT_EQ(beep->Execute(), S_OK);
  EXPECT_EQ(ReadFile(sink()), "");
}

}  // namespace
}  // namespace kestrum::test
