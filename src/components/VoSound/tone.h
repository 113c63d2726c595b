#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "components/VoSound/pcm_output.h"

namespace kestrum {

// A sine tone of one frequency, as mono 16-bit frames, handed out piece by
// piece.
class Tone final {
 public:
  // Frames per second of every tone.
  static constexpr unsigned kRate = 96000;

  // `frequency` hertz for `durationMs` milliseconds (none when negative).
  Tone(int frequency, int durationMs);

  static PcmFormat Format() { return PcmFormat{PcmFormat::Sample::kS16, 1, kRate}; }
  // Frames of the whole tone.
  size_t TotalFrames() const { return total_; }
  // Fills `buffer` with the next whole frames; answers the bytes written,
  // 0 once the tone has ended.
  size_t Fill(std::span<uint8_t> buffer);

 private:
  double frequency_;
  size_t total_;
  size_t next_ = 0;
};

}  // namespace kestrum
