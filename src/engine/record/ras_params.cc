/*
 * Stores a dial-up record as the connection fields followed by its dialog flag.
 */
#include "engine/record/ras_params.h"

#include "engine/record/state_stream.h"

namespace kestrum {

int CRasParams::Load(CStateStream& stream) {
  // A failure in the inherited fields returns before the flag is touched.
  if (CConnParams::Load(stream) != 0) return 1;
  stream.ReadInt(&showDialog, "a dial-up record's show-dialog flag");
  return stream.failed() ? 1 : 0;
}

int CRasParams::Save(CStateStream& stream) const {
  CConnParams::Save(stream);
  stream.WriteInt(showDialog);
  return 0;
}

}  // namespace kestrum
