/*
 * Stores the wave file's name as one fixed 200-byte field; a document that ends inside it makes
 * Load answer 1.
 */
#include "engine/record/wave_sound_params.h"

#include "engine/record/state_stream.h"

namespace kestrum {

int CWaveSoundParams::Load(CStateStream& stream) {
  stream.ReadField(sound, kSoundWidth, "a wave sound's file");
  return stream.failed() ? 1 : 0;
}

int CWaveSoundParams::Save(CStateStream& stream) const {
  stream.WriteField(sound, kSoundWidth);
  return 0;
}

}  // namespace kestrum
