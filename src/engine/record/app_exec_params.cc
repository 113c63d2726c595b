/*
 * Fills an external program's launch settings from text and moves them to and from the stream as
 * fixed-width fields.
 */
#include "engine/record/app_exec_params.h"

#include "engine/record/record_text.h"
#include "engine/record/state_stream.h"

namespace kestrum {

bool CAppExecParams::SetAppName(std::string_view text) { return SetText(appName, text); }
bool CAppExecParams::SetCmdLine(std::string_view text) { return SetText(cmdLine, text); }
bool CAppExecParams::SetCurrDir(std::string_view text) { return SetText(currDir, text); }

// Reads in the order Save writes: 255 + 128 + 128 bytes of text and a 4-byte timeout make the 515
// stored. The single check at the end covers all four reads.
int CAppExecParams::Load(CStateStream& stream) {
  stream.ReadField(appName, kAppNameWidth, "an application's program name");
  stream.ReadField(cmdLine, kCmdLineWidth, "an application's command line");
  stream.ReadField(currDir, kCurrDirWidth, "an application's working directory");
  stream.ReadInt(&timeout, "an application's timeout");
  return stream.failed() ? 1 : 0;
}

int CAppExecParams::Save(CStateStream& stream) const {
  stream.WriteField(appName, kAppNameWidth);
  stream.WriteField(cmdLine, kCmdLineWidth);
  stream.WriteField(currDir, kCurrDirWidth);
  stream.WriteInt(timeout);
  return 0;
}

}  // namespace kestrum
