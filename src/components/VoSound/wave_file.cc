/*
 * Reads PCM wave files as a stream. Open walks the RIFF chunks, takes the format from one chunk
 * and stops at the sample data, leaving the file positioned on the first sample. Read then hands
 * out whole frames in order and counts down left_, the sample bytes still to come. The object owns
 * the file descriptor, with -1 meaning none, and can be moved.
 */
#include "components/VoSound/wave_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_util.h"

namespace kestrum {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The start of the extensible format's sub-format for plain PCM.
constexpr uint16_t kSubFormatPcm = 1;
// More channels than a wave file's speaker mask can name.
constexpr unsigned kMaxChannels = 18;

// Assembles the value byte by byte, so neither the host's byte order nor the pointer's alignment
// matters.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Reads exactly `n` bytes unless the file ends first; answers the bytes read.
Result<size_t> ReadFully(int fd, uint8_t* out, size_t n, const std::string& path) {
  size_t got = 0;
  while (got < n) {
    // A read may return less than asked or be interrupted by a signal, so the loop goes on until n
    // bytes have arrived or the file ends.
    const ssize_t r = read(fd, out + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("Cannot read the wave file " + path, errno);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

Status NotAWave(const std::string& path, const std::string& why) {
  return Status::Error("The file " + path + " is not a PCM wave file: " + why, EINVAL);
}

// Takes the declared chunk size, which may exceed the 40 bytes that fmt holds; nothing beyond
// those 40 is looked at.
Result<PcmFormat> FormatOf(const uint8_t* fmt, uint32_t size, const std::string& path) {
  if (size < 16) return NotAWave(path, "its format chunk is too short");
  uint16_t tag = U16(fmt);
  const unsigned channels = U16(fmt + 2);
  const uint32_t rate = U32(fmt + 4);
  const unsigned blockAlign = U16(fmt + 12);
  const unsigned bits = U16(fmt + 14);
  if (tag == kFormatExtensible) {
    if (size < 40) return NotAWave(path, "its extensible format chunk is too short");
    // The extensible tag only says that the real format is in the sub-format at byte 24. PCM is
    // mapped to the plain tag, and anything else to 0, which the next check refuses.
    tag = U16(fmt + 24) == kSubFormatPcm ? kFormatPcm : 0;
  }
  if (tag != kFormatPcm) return NotAWave(path, "its samples are compressed or not integers");
  PcmFormat format;
  switch (bits) {
    case 8: format.sample = PcmFormat::Sample::kU8; break;
    case 16: format.sample = PcmFormat::Sample::kS16; break;
    case 24: format.sample = PcmFormat::Sample::kS24In3Bytes; break;
    case 32: format.sample = PcmFormat::Sample::kS32; break;
    default: return NotAWave(path, std::to_string(bits) + " bits per sample are not played");
  }
  if (channels == 0 || channels > kMaxChannels) return NotAWave(path, std::to_string(channels) + " channels");
  if (rate == 0) return NotAWave(path, "its sample rate is 0");
  format.channels = channels;
  format.rate = rate;
  // Stereo with 16-bit samples must state 4 bytes. Samples padded to a wider container, such as 24
  // bits in 4 bytes, fail here, since playing assumes frames of exactly FrameBytes().
  if (blockAlign != format.FrameBytes()) return NotAWave(path, "its frame size does not match its samples");
  return format;
}

}  // namespace

// The descriptor is taken from the source and replaced by -1; otherwise both destructors would
// close it. The source also ends up with nothing left to read.
WaveFile::WaveFile(WaveFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      format_(other.format_),
      left_(std::exchange(other.left_, 0)) {}

WaveFile& WaveFile::operator=(WaveFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed before its descriptor is overwritten, or it would leak.
    if (fd_ >= 0) close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    format_ = other.format_;
    left_ = std::exchange(other.left_, 0);
  }
  return *this;
}

WaveFile::~WaveFile() {
  if (fd_ >= 0) close(fd_);
}

Result<WaveFile> WaveFile::Open(const std::string& path) {
  struct stat st {};
  Result<int> fd = OpenForReading(path, &st);
  if (!fd.ok()) return fd.status();
  WaveFile wave;
  wave.path_ = path;
  // Ownership passes to wave before any further check, so each early return below closes the file.
  wave.fd_ = *fd;
  if (!S_ISREG(st.st_mode)) return NotAWave(path, "it is not a regular file");

  uint8_t header[12];
  Result<size_t> got = ReadFully(wave.fd_, header, sizeof header, path);
  if (!got.ok()) return got.status();
  // Bytes 4 to 7 hold the RIFF size, which is not checked; the walk relies on the chunks and the
  // real file size instead.
  if (*got < sizeof header || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
    return NotAWave(path, "it does not start with a RIFF WAVE header");

  uint64_t offset = sizeof header;
  bool haveFormat = false;
  for (;;) {
    uint8_t chunk[8];
    got = ReadFully(wave.fd_, chunk, sizeof chunk, path);
    if (!got.ok()) return got.status();
    // This is also how the walk ends when the chunks run out without a data chunk.
    if (*got < sizeof chunk) return NotAWave(path, "it holds no sample data");
    offset += sizeof chunk;
    const uint64_t body = offset;
    const uint32_t size = U32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[40] = {};
      // A chunk of 16 bytes is read whole; of a longer one only the first 40 are, and the seek
      // below passes over the rest.
      const size_t want = std::min<size_t>(size, sizeof fmt);
      got = ReadFully(wave.fd_, fmt, want, path);
      if (!got.ok()) return got.status();
      if (*got < want) return NotAWave(path, "its format chunk is cut short");
      Result<PcmFormat> format = FormatOf(fmt, size, path);
      if (!format.ok()) return format.status();
      wave.format_ = *format;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The frame size is needed just below to cut the data to whole frames, so the format has to
      // come first.
      if (!haveFormat) return NotAWave(path, "its sample data comes before its format");
      // A writer that never went back to fill in the size leaves it too
      // large: the data then ends with the file.
      const uint64_t inFile = static_cast<uint64_t>(st.st_size) > offset ? st.st_size - offset : 0;
      // With 1001 bytes in the file and 4-byte frames, left_ becomes 1000, even if the declared
      // size is far larger.
      const uint64_t bytes = std::min<uint64_t>(size, inFile);
      wave.left_ = bytes - bytes % wave.format_.FrameBytes();
      return wave;
    }
    // Skip the rest of the chunk and its pad byte.
    const uint64_t next = body + size + (size & 1);
    // The target is absolute, so it does not matter how much of the chunk was read. A 17-byte
    // chunk with its body at 20 leads to 20 + 17 + 1 = 38. Seeking past the end succeeds, and the
    // next chunk header then comes up short.
    if (lseek(wave.fd_, static_cast<off_t>(next), SEEK_SET) < 0)
      return Status::FromErrno("Cannot read the wave file " + path, errno);
    offset = next;
  }
}

Result<size_t> WaveFile::Read(std::span<uint8_t> buffer) {
  const size_t frameBytes = format_.FrameBytes();
  size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), left_));
  // A buffer smaller than one frame therefore yields 0, which the player takes as the end of the
  // sound.
  want -= want % frameBytes;
  if (want == 0) return size_t{0};
  Result<size_t> got = ReadFully(fd_, buffer.data(), want, path_);
  if (!got.ok()) return got.status();
  // Open limited left_ to what the file held, so a short read means that the file has changed
  // since. The failure keeps a truncated sound from passing as a complete one.
  if (*got < want) return Status::Error("The wave file " + path_ + " became shorter while it was played", EIO);
  left_ -= want;
  return want;
}

}  // namespace kestrum
