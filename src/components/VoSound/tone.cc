/*
 * Computes a sine tone on demand. The constructor turns the length into a frame count, and each
 * Fill continues from next_ until that count is reached, so the tone is never held in memory as a
 * whole.
 */
#include "components/VoSound/tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrum {

namespace {
// Half of full scale: loud enough to hear, never clipped.
constexpr double kAmplitude = 16383.0;
}  // namespace

// One millisecond gives 1 * 96000 / 1000 = 96 frames.
Tone::Tone(int frequency, int durationMs)
    : frequency_(frequency), total_(durationMs > 0 ? static_cast<size_t>(durationMs) * kRate / 1000 : 0) {}

size_t Tone::Fill(std::span<uint8_t> buffer) {
  const size_t frames = std::min(buffer.size() / 2, total_ - next_);
  for (size_t i = 0; i < frames; ++i, ++next_) {
    // The phase comes from the frame's index in the whole tone, not in this buffer, so consecutive
    // pieces join without a jump.
    const double phase = 2.0 * std::numbers::pi * frequency_ * static_cast<double>(next_) / kRate;
    const auto sample = static_cast<int16_t>(std::lround(kAmplitude * std::sin(phase)));
    const auto bits = static_cast<uint16_t>(sample);
    buffer[2 * i] = static_cast<uint8_t>(bits & 0xFF);
    buffer[2 * i + 1] = static_cast<uint8_t>(bits >> 8);
  }
  return frames * 2;
}

}  // namespace kestrum
