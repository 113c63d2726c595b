/*
 * Moves a log action's text to and from the stream as one field of fixed width, 120 bytes.
 */
#include "engine/record/log_text_params.h"

#include "engine/record/state_stream.h"

namespace kestrum {

int CLogTextParams::Load(CStateStream& stream) {
  stream.ReadField(text, kTextWidth, "a log action's text");
  return stream.failed() ? 1 : 0;
}

int CLogTextParams::Save(CStateStream& stream) const {
  stream.WriteField(text, kTextWidth);
  return 0;
}

}  // namespace kestrum
