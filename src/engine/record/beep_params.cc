/*
 * Moves a beep's two numbers to and from the stream.
 */
#include "engine/record/beep_params.h"

#include "engine/record/state_stream.h"

namespace kestrum {

// The order must match Save: both are plain integers, so a swap would go unnoticed.
int CBeepParams::Load(CStateStream& stream) {
  stream.ReadInt(&frequency, "a beep's frequency");
  stream.ReadInt(&duration, "a beep's duration");
  return stream.failed() ? 1 : 0;
}

int CBeepParams::Save(CStateStream& stream) const {
  stream.WriteInt(frequency);
  stream.WriteInt(duration);
  return 0;
}

}  // namespace kestrum
