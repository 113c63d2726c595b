/*
 * Plays PCM by pulling it from a callback and pushing it to ALSA on the calling thread. Each round
 * checks for a stop request, lets the source fill a buffer and writes those frames to the device;
 * when the source answers 0, the device is drained. The device handle belongs to a local owner, so
 * every way out of the function closes it.
 */
#include "components/VoSound/pcm_output.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/com/thread_stop_slot.h"

namespace kestrum {

namespace {

// How far ahead of the device the frames are written, in microseconds; a
// stop request waits at most about this long.
constexpr unsigned kLatencyUs = 200000;
// Bytes handed to the device per write.
constexpr size_t kChunkBytes = 16384;

snd_pcm_format_t AlsaFormat(PcmFormat::Sample sample) {
  switch (sample) {
    case PcmFormat::Sample::kU8: return SND_PCM_FORMAT_U8;
    case PcmFormat::Sample::kS16: return SND_PCM_FORMAT_S16_LE;
    case PcmFormat::Sample::kS24In3Bytes: return SND_PCM_FORMAT_S24_3LE;
    case PcmFormat::Sample::kS32: return SND_PCM_FORMAT_S32_LE;
  }
  return SND_PCM_FORMAT_UNKNOWN;
}

// ALSA reports errors as negated errno values, so -ENODEV is stored as ENODEV; a code that is not
// negative becomes EIO.
Status AlsaError(const std::string& what, int err) {
  return Status::Error(what + ": " + snd_strerror(err), err < 0 ? -err : EIO);
}

// The device, closed with its owner.
struct Device {
  snd_pcm_t* pcm = nullptr;
  ~Device() {
    if (pcm) snd_pcm_close(pcm);
  }
};

// Writes `frames` frames of `data`, recovering from an underrun.
Status WriteFrames(snd_pcm_t* pcm, const uint8_t* data, snd_pcm_uframes_t frames, size_t frameBytes) {
  while (frames > 0) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, frames);
    if (n == -EAGAIN) continue;
    if (n < 0) {
      // After a successful recovery the same frames are written again, since data and frames have
      // not moved. The last argument keeps ALSA from printing its own message.
      const int err = snd_pcm_recover(pcm, static_cast<int>(n), 1);
      if (err < 0) return AlsaError("The sound device failed while playing", err);
      continue;
    }
    // A write may take fewer frames than offered. The count is in frames while data moves in
    // bytes, hence the factor.
    data += static_cast<size_t>(n) * frameBytes;
    frames -= static_cast<snd_pcm_uframes_t>(n);
  }
  return Status::Ok();
}

}  // namespace

size_t PcmFormat::FrameBytes() const {
  size_t bytes = 2;
  switch (sample) {
    case Sample::kU8: bytes = 1; break;
    case Sample::kS16: bytes = 2; break;
    case Sample::kS24In3Bytes: bytes = 3; break;
    case Sample::kS32: bytes = 4; break;
  }
  // Stereo with 24-bit samples gives 3 * 2 = 6 bytes.
  return bytes * channels;
}

Status PlayOnDefaultDevice(const PcmFormat& format, const PcmSource& source) {
  Device device;
  int err = snd_pcm_open(&device.pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
  if (err < 0) {
    // Keeps the owner's destructor from closing a handle that was never opened.
    device.pcm = nullptr;
    return AlsaError("Cannot open the default sound device", err);
  }
  // The 1 lets ALSA resample in software when the device does not run at the requested rate.
  err = snd_pcm_set_params(device.pcm, AlsaFormat(format.sample), SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                           format.rate, 1, kLatencyUs);
  if (err < 0) {
    return AlsaError("The default sound device cannot play " + std::to_string(format.channels) + " channel(s) at " +
                         std::to_string(format.rate) + " Hz",
                     err);
  }
  const size_t frameBytes = format.FrameBytes();
  // Rounded down to whole frames: with 6-byte frames, 16384 / 6 * 6 gives 16380 bytes, so no frame
  // is split between two rounds.
  std::vector<uint8_t> buffer(kChunkBytes / frameBytes * frameBytes);
  for (;;) {
    if (ThreadStopRequested()) {
      // Dropping discards what the device has queued, where draining would play it to the end
      // first.
      snd_pcm_drop(device.pcm);
      return Status::Ok();
    }
    Result<size_t> filled = source(buffer);
    if (!filled.ok()) return filled.status();
    if (*filled == 0) break;
    if (Status st = WriteFrames(device.pcm, buffer.data(), *filled / frameBytes, frameBytes); !st.ok()) return st;
  }
  // Waits for the queued frames; closing straight away could cut off the end of the sound.
  err = snd_pcm_drain(device.pcm);
  if (err < 0) return AlsaError("The sound device failed at the end of the sound", err);
  return Status::Ok();
}

}  // namespace kestrum
