// The runners of the two transport actions.
#include "engine/actions/action_runners.h"
#include "engine/services/activity_log.h"
#include "engine/transport/file_transport.h"
#include "engine/transport/ftp_transport.h"
#include "engine/job/interchange.h"
#include "engine/job/job.h"
#include "engine/record/transport_params.h"

namespace kestrum {

int RunFTPTransport(CParamRecord* record, CNodeCoreService* context, CJob& job) {
  WriteActivityLog(job.GetId(), "Starting FTP Transport for job ");
  auto* params = dynamic_cast<CFTPTransportParams*>(record);
  if (params == nullptr) return FailWithoutRecord(job, "FTP Transport");
  CFTPTransport transport(job.GetId());
  return RunInterchange(context, job, transport, *params);
}

int RunFileTransport(CParamRecord* record, CNodeCoreService* context, CJob& job) {
  WriteActivityLog(job.GetId(), "Starting File Transport for job ");
  auto* params = dynamic_cast<CFileTransportParams*>(record);
  if (params == nullptr) return FailWithoutRecord(job, "File Transport");
  CFileTransport transport(job.GetId());
  return RunInterchange(context, job, transport, *params);
}

}  // namespace kestrum
