/*
 * Puts the 128-byte remote directory behind the connection fields in both directions, so the FTP
 * and file transports share one layout.
 */
#include "engine/record/transport_params.h"

#include "engine/record/state_stream.h"

namespace kestrum {

int CTransportParams::Load(CStateStream& stream) {
  // A failed base part ends the load before the directory is touched.
  if (CConnParams::Load(stream) != 0) return 1;
  stream.ReadField(remoteDirectory, kRemoteDirectoryWidth, "a transport's remote directory");
  return stream.failed() ? 1 : 0;
}

int CTransportParams::Save(CStateStream& stream) const {
  CConnParams::Save(stream);
  stream.WriteField(remoteDirectory, kRemoteDirectoryWidth);
  return 0;
}

}  // namespace kestrum
