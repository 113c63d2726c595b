/*
 * Moves one directory-watch trigger to and from the stream.
 */
#include "engine/record/ex_event_list.h"

namespace kestrum {

// The stored order is not the declaration order: four integers come first, then the directory, 4 *
// 4 + 250 = 266 bytes. Save must keep the same sequence.
int EventTrigger::Load(CStateStream& stream) {
  stream.ReadInt(&triggerType, "a trigger's type");
  stream.ReadInt(&action, "a trigger's command");
  stream.ReadInt(&jobId, "a trigger's job id");
  stream.ReadInt(&watchSubtree, "a trigger's watch-subtree flag");
  stream.ReadField(directory, kDirectoryWidth, "a trigger's directory");
  return stream.failed() ? 1 : 0;
}

void EventTrigger::Save(CStateStream& stream) const {
  stream.WriteInt(triggerType);
  stream.WriteInt(action);
  stream.WriteInt(jobId);
  stream.WriteInt(watchSubtree);
  stream.WriteField(directory, kDirectoryWidth);
}

}  // namespace kestrum
