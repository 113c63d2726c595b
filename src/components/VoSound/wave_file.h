#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "components/VoSound/pcm_output.h"
#include "platform/status.h"

namespace kestrum {

// A PCM wave (RIFF "WAVE") file opened for playing: its format, and its
// sample data read piece by piece. Plain PCM with 8, 16, 24 or 32 bits per
// sample is taken, in the plain and the extensible format chunk; anything
// else is refused with the reason.
class WaveFile final {
 public:
  // Opens `path` and reads its header up to the start of the sample data.
  static Result<WaveFile> Open(const std::string& path);

  WaveFile() = default;
  WaveFile(WaveFile&& other) noexcept;
  WaveFile& operator=(WaveFile&& other) noexcept;
  ~WaveFile();

  const PcmFormat& format() const { return format_; }
  // Bytes of sample data still to read: whole frames only, and no more
  // than the file holds.
  uint64_t DataBytesLeft() const { return left_; }
  // Reads the next whole frames of sample data into `buffer`; answers the
  // bytes read, 0 at the end of the data.
  Result<size_t> Read(std::span<uint8_t> buffer);

 private:
  std::string path_;
  int fd_ = -1;
  PcmFormat format_;
  uint64_t left_ = 0;
};

}  // namespace kestrum
