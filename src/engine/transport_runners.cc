// The runners of the two transport actions.
#include <memory>

#include "engine/action_runners.h"
#include "engine/activity_log.h"
#include "engine/file_transport.h"
#include "engine/interchange.h"
#include "engine/job.h"
#include "engine/transport_params.h"
#include "engine/trigger_kind.h"

namespace kestrum {

namespace {

// The FTP transport needs the FTP client component, which is not part of
// this build yet: there is none to make.
std::unique_ptr<CTransport> MakeFTPTransport(int) { return nullptr; }

}  // namespace

int RunFTPTransport(CParamRecord* record, CNodeCoreService* context, CJob& job) {
  WriteActivityLog(job.GetId(), "Starting FTP Transport for job ");
  auto* params = dynamic_cast<CFTPTransportParams*>(record);
  if (params == nullptr) return FailWithoutRecord(job, "FTP Transport");
  std::unique_ptr<CTransport> transport = MakeFTPTransport(job.GetId());
  if (!transport) {
    const int kind = job.GetTriggerKind();
    // A run without an exchange direction logs nothing further, as with a
    // transport.
    if (kind != kTriggerSend && kind != kTriggerReceive) return 1;
    WriteActivityLog(job.GetId(), "ERROR : ",
                     "no FTP transport is available in this build, so nothing was sent or received; use a "
                     "File Transport action with a mailbox directory instead");
    return 1;
  }
  return RunInterchange(context, job, *transport, *params);
}

int RunFileTransport(CParamRecord* record, CNodeCoreService* context, CJob& job) {
  WriteActivityLog(job.GetId(), "Starting File Transport for job ");
  auto* params = dynamic_cast<CFileTransportParams*>(record);
  if (params == nullptr) return FailWithoutRecord(job, "File Transport");
  CFileTransport transport(job.GetId());
  return RunInterchange(context, job, transport, *params);
}

}  // namespace kestrum
