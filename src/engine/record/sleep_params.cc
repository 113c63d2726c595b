/*
 * Loads and saves a sleep as a single 32-bit integer, with no range check on the value.
 */
#include "engine/record/sleep_params.h"

#include "engine/record/state_stream.h"

namespace kestrum {

int CSleepParams::Load(CStateStream& stream) {
  stream.ReadInt(&timeout, "a sleep's timeout");
  return stream.failed() ? 1 : 0;
}

int CSleepParams::Save(CStateStream& stream) const {
  stream.WriteInt(timeout);
  return 0;
}

}  // namespace kestrum
