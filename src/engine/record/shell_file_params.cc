/*
 * Stores a file operation as two 200-byte path fields and three 4-byte flags, 412 bytes in all, in
 * one order for both directions.
 */
#include "engine/record/shell_file_params.h"

#include "engine/record/state_stream.h"

namespace kestrum {

int CShellFileParams::Load(CStateStream& stream) {
  stream.ReadField(from, kPathWidth, "a file operation's source");
  stream.ReadField(to, kPathWidth, "a file operation's destination");
  stream.ReadInt(&showDialog, "a file operation's show-dialog flag");
  stream.ReadInt(&filesOnly, "a file operation's files-only flag");
  stream.ReadInt(&createDestDirectories, "a file operation's create-directories flag");
  // `function` is not in the document, so a load leaves it as it was.
  return stream.failed() ? 1 : 0;
}

int CShellFileParams::Save(CStateStream& stream) const {
  stream.WriteField(from, kPathWidth);
  stream.WriteField(to, kPathWidth);
  stream.WriteInt(showDialog);
  stream.WriteInt(filesOnly);
  stream.WriteInt(createDestDirectories);
  return 0;
}

}  // namespace kestrum
