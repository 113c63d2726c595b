/*
 * Runs one exchange of a job's changes with its partner over a transport that the caller supplies.
 * RunInterchange opens the transport, gives it its directories and goes on to Send or Receive by
 * the trigger kind. Both use the node tag helpers to set the transport up before Transfer and
 * answer 0 or 1. Exceptions of the data layer and the transport end up in RunInterchange, which
 * logs them and answers 1.
 */
#include "engine/actions/interchange.h"

#include <cstdio>
#include <string>

#include "data/vo_db_exp.h"
#include "engine/actions/run_context.h"
#include "engine/record/job_settings.h"
#include "engine/transport/transport.h"
#include "engine/transport/transport_exp.h"
#include "engine/record/transport_params.h"
#include "engine/node/trigger_kind.h"
#include "platform/crash_point.h"

namespace kestrum {

namespace {

int Send(RunContext& job, CTransport& transport, const CTransportParams& params) {
  const std::string jobName = job.JobName();
  const char* name = jobName.c_str();
  job.Log().Write("Started send for job ", name);
  const std::string tag = NodeTag(job.GetSettings());
  // With database id "01" on the master the tag is "01M", the prefix "kst01M." and the exported
  // file "kst01M.dat". No separator is added, so the directory must already end in one.
  const std::string prefix = FilePrefix(tag);
  // The transport packs the file it finds at its own local directory, so
  // the path is formed from that directory as the transport holds it.
  const std::string exchangePath = transport.GetLocalDirectory() + prefix + "dat";
  transport.SetTag(tag);
  transport.SetDirection(CTransport::kSend);
  transport.SetCurrentName(prefix);
  // A failed export ends the send here: nothing is packed or placed.
  job.ExportChanges(exchangePath);
  // A stop requested during the export ends the send before any connection is made.
  if (job.StopRequested()) return 1;
  if (transport.Connect(params.address, params.userName, params.password) != 0 || job.StopRequested()) {
    job.Log().Write("Unable to connect to ", params.address);
    return 1;
  }
  // The stop is asked about before Transfer, so a stopped job does not start one. Once Transfer
  // has answered 0 the send is completed even if a stop arrives. Receive asks in the opposite
  // order, and a stop after its Transfer keeps the fetched files from being applied.
  if (job.StopRequested() || transport.Transfer() != 0) {
    job.Log().Write("Interchange failed for job ", name);
    return 1;
  }
  transport.DeleteCabinet();
  job.FinishSend();
  job.Log().Write("Interchange succeeded for job ", name);
  return 0;
}

int Receive(RunContext& job, CTransport& transport, const CTransportParams& params) {
  const std::string jobName = job.JobName();
  const char* name = jobName.c_str();
  job.Log().Write("Started receive for job ", name);
  if (transport.Connect(params.address, params.userName, params.password) != 0 || job.StopRequested()) {
    job.Log().Write("Unable to connect to ", params.address);
    return 1;
  }
  transport.SetDirection(CTransport::kReceive);
  // A bare letter here, unlike the full tag in Send: the master passes "S", a slave "M".
  transport.SetTag(PartnerLetter(job.GetSettings()));
  if (transport.Transfer() != 0 || job.StopRequested()) {
    job.Log().Write("Interchange failed for job ", name);
    return 1;
  }
  CrashPoint("receive-fetched");
  job.BeginReceive();
  int r = 0;
  const CItemArray<std::string>& files = transport.GetFileList();
  for (int i = 0; i < files.GetCount(); ++i) {
    const std::string& path = *files.GetAt(i);
    r = job.ImportFile(path);
    // The local file goes whatever the import answered; the test for leaving the loop comes after
    // it.
    std::remove(path.c_str());
    // Both 0 and 1 let the loop go on. With answers 0, 1, 2 for the first three of four files, the
    // third is removed, the fourth is not imported and r stays 2.
    if (r != 0 && r != 1) break;
  }
  if (r != 0 && r != 1) {
    // Not applied: the sender's copy stays in the mailbox and is applied
    // when it is fetched again.
    job.Log().Write("ERROR : ", job.GetLinkError().c_str());
    return 1;
  }
  // Also reached when the file list is empty, because r then keeps its initial 0: a receive that
  // finds nothing succeeds.
  job.FinishReceive();
  job.Log().Write("Interchange succeeded for job ", name);
  return 0;
}

}  // namespace

std::string NodeTag(const CJobSettings& settings) {
  return std::string(settings.databaseId) + (settings.master ? "M" : "S");
}

std::string FilePrefix(const std::string& tag) { return "kst" + tag + "."; }

std::string PartnerLetter(const CJobSettings& settings) { return settings.master ? "S" : "M"; }

int RunInterchange(RunContext& job, CTransport& transport, const CTransportParams& params) {
  try {
    transport.Open();
    transport.SetRemoteDirectory(params.remoteDirectory);
    transport.SetLocalDirectory(job.GetSettings().localDir);
    const int kind = job.TriggerKind();
    if (kind != kTriggerSend && kind != kTriggerReceive) return 1;
    if (transport.GetLocalDirectory().empty()) {
      // Names are joined to this directory; without one they would land
      // wherever the process happens to run.
      const std::string why = "job " + std::to_string(job.JobId()) +
                              " has no local exchange directory; set one in the job's settings";
      job.Log().Write("ERROR : ", why.c_str());
      return 1;
    }
    return kind == kTriggerSend ? Send(job, transport, params) : Receive(job, transport, params);
  } catch (const CvoDBExp& e) {
    // An exception leaves Send or Receive at once, so their later steps, such as DeleteCabinet and
    // FinishSend, do not run. Exceptions of other types pass on to the caller.
    job.Log().Write("ERROR : ", e.Text().c_str());
  } catch (const CvoTransportExp& e) {
    job.Log().Write("ERROR : ", e.GetText().c_str());
  }
  return 1;
}

}  // namespace kestrum
