/*
 * Gives the activity log its default file name and moves its settings to and from the stream.
 */
#include "engine/record/log_settings.h"

#include "engine/record/record_text.h"
#include "engine/record/state_stream.h"

namespace kestrum {

CLogSettings::CLogSettings() { SetText(fileName, "log1.txt"); }

// Name, limit and flag take 128 + 4 + 4 = 136 bytes, in the order Save writes them.
int CLogSettings::Load(CStateStream& stream) {
  stream.ReadField(fileName, kFileNameWidth, "the activity log's file name");
  stream.ReadInt(&sizeLimit, "the activity log's size limit");
  stream.ReadInt(&inTempDirectory, "the activity log's temporary-directory flag");
  return stream.failed() ? 1 : 0;
}

int CLogSettings::Save(CStateStream& stream) const {
  stream.WriteField(fileName, kFileNameWidth);
  stream.WriteInt(sizeLimit);
  stream.WriteInt(inTempDirectory);
  return 0;
}

}  // namespace kestrum
