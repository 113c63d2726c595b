// The runners of the two transport actions.
#include "engine/actions/action_runners.h"
#include "engine/actions/interchange.h"
#include "engine/actions/run_context.h"
#include "engine/record/transport_params.h"
#include "engine/transport/file_transport.h"
#include "engine/transport/ftp_transport.h"

namespace kestrum {

// The cast gives null both for a null record and for one of another kind, so both end in
// FailWithoutRecord before a transport is built. The transport is a local object that lasts for
// this one run.
int RunFTPTransport(CParamRecord* record, RunContext& context) {
  context.Log().Write("Starting FTP Transport for job ");
  auto* params = dynamic_cast<CFTPTransportParams*>(record);
  if (params == nullptr) return FailWithoutRecord(context, "FTP Transport");
  CFTPTransport transport(context.Log());
  return RunInterchange(context, transport, *params);
}

// Works as RunFTPTransport does, with its own record and transport types. The starting line is
// logged before the record is checked.
int RunFileTransport(CParamRecord* record, RunContext& context) {
  context.Log().Write("Starting File Transport for job ");
  auto* params = dynamic_cast<CFileTransportParams*>(record);
  if (params == nullptr) return FailWithoutRecord(context, "File Transport");
  CFileTransport transport(context.Log());
  return RunInterchange(context, transport, *params);
}

}  // namespace kestrum
