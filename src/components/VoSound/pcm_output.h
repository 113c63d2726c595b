#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/status.h"

namespace kestrum {

// Interleaved little-endian PCM samples as a wave file or a tone carries them.
struct PcmFormat {
  enum class Sample { kU8, kS16, kS24In3Bytes, kS32 };
  Sample sample = Sample::kS16;
  unsigned channels = 1;
  unsigned rate = 48000;  // frames per second

  // Bytes of one frame (one sample of every channel).
  size_t FrameBytes() const;
};

// Fills `buffer` with the next whole frames and answers how many bytes it
// wrote: 0 at the end, or a failure that ends the playing.
using PcmSource = std::function<Result<size_t>(std::span<uint8_t> buffer)>;

// Plays the frames of `source` on ALSA's default device and returns when
// the device has played them all. A stop request of the calling thread's
// job drops what is left and answers Ok. Fails, saying why, when the device
// cannot be opened, refuses the format or fails while playing.
Status PlayOnDefaultDevice(const PcmFormat& format, const PcmSource& source);

}  // namespace kestrum
