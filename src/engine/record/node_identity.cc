/*
 * Names a new node and moves its identity to and from the stream.
 */
#include "engine/record/node_identity.h"

#include "engine/record/state_stream.h"
#include "platform/text_field.h"

namespace kestrum {

// The name has no initializer in the class, so this call gives it its first content.
CNodeIdentity::CNodeIdentity() { SetName("My job"); }

void CNodeIdentity::SetName(std::string_view text) { CopyToField(name, kNameWidth, text); }

int CNodeIdentity::Save(CStateStream& stream) const {
  stream.WriteInt(id);
  stream.WriteField(name, kNameWidth);
  stream.WriteInt(reserved);
  stream.WriteInt(startOnLoad);
  stream.WriteInt(runOnLoad);
  stream.WriteInt(period);
  return 1;
}

// Answers 1 for success and 0 for failure, the reverse of the parameter records. The retry delay
// and count are not read and keep their values.
int CNodeIdentity::Load(CStateStream& stream) {
  if (!stream.ReadInt(&id, "a node's id")) return 0;
  stream.ReadField(name, kNameWidth, "a node's name");
  stream.ReadInt(&reserved, "a node's reserved field");
  stream.ReadInt(&startOnLoad, "a node's start-on-load flag");
  stream.ReadInt(&runOnLoad, "a node's run-on-load flag");
  stream.ReadInt(&period, "a node's period");
  return stream.failed() ? 0 : 1;
}

}  // namespace kestrum
