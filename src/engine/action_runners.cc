/*
 * Carries out one configured action of a job and answers an int, with 1 for the failures raised
 * here. RunnerFunction turns a runner id into the function to call, and a function that needs
 * parameters casts the generic record to the kind it expects. Job actions and log writing are
 * passed on to job control and the activity log, while the dial-up, external program, sleep and
 * beep actions log a start line and a failure line and do nothing more.
 */
#include "engine/action_runners.h"

#include <string>

#include "engine/activity_log.h"
#include "engine/app_exec_params.h"
#include "engine/job.h"
#include "engine/job_control.h"
#include "engine/job_ref_params.h"
#include "engine/log_text_params.h"
#include "engine/ras_params.h"
#include "engine/trigger_kind.h"

namespace kestrum {

namespace {

// The component classes that these actions drive are not part of this
// build: creating one fails, and the runner reports it as it reports a
// component that is missing on the machine.
int RunWithoutComponent(CJob& job, const char* startLine, const char* parameter, const char* failureLine) {
  // The start line goes first so that the log names what was attempted before it says that it
  // failed. `parameter` may be null, as it is for sleep and beep.
  WriteActivityLog(job.GetId(), startLine, parameter);
  WriteActivityLog(job.GetId(), failureLine);
  return 1;
}

// The address field of a dial-up record: the phone-book entry.
const char* EntryOf(CParamRecord* record) {
  // The cast gives null both for a null record and for one of another kind, and either then logs
  // an empty entry name. Otherwise the result points into the record and is no copy.
  auto* ras = dynamic_cast<CRasParams*>(record);
  return ras != nullptr ? ras->address : "";
}

int RunJobControl(CParamRecord* record, CJob& job, const char* actionName, const char* startLine, int kind) {
  auto* ref = dynamic_cast<CJobRefParams*>(record);
  // This test comes before the start line, so a record of the wrong kind leaves just the error in
  // the log and no job is started or stopped.
  if (ref == nullptr) return FailWithoutRecord(job, actionName);
  // ref->jobId is the job to start or stop; `job` is the one whose action this is, and the line is
  // logged under its id.
  WriteActivityLog(job.GetId(), startLine, std::to_string(ref->jobId).c_str());
  return kind == kTriggerStop ? StopJobFromAction(ref->jobId) : RunJobFromAction(ref->jobId, kind);
}

}  // namespace

int FailWithoutRecord(CJob& job, const char* actionName) {
  const std::string why = std::string("the action \"") + actionName + "\" of job " + std::to_string(job.GetId()) +
                          " has no parameters of its kind; configure the action again";
  WriteActivityLog(job.GetId(), "ERROR : ", why.c_str());
  return 1;
}

int RunDialupConnect(CParamRecord* record, CNodeCoreService*, CJob& job) {
  return RunWithoutComponent(job, "Starting RAS connect to ", EntryOf(record), "RAS connect failed");
}

int RunDialupDisconnect(CParamRecord* record, CNodeCoreService*, CJob& job) {
  return RunWithoutComponent(job, "Starting RAS disconnect from ", EntryOf(record), "RAS disconnect failed");
}

int RunExecuteExternalApplication(CParamRecord* record, CNodeCoreService*, CJob& job) {
  auto* exec = dynamic_cast<CAppExecParams*>(record);
  return RunWithoutComponent(job, "Starting external application", exec != nullptr ? exec->GetAppName() : "",
                             "Failed to start external application");
}

int RunSleep(CParamRecord*, CNodeCoreService*, CJob& job) {
  return RunWithoutComponent(job, "Sleep", nullptr, "Sleep failed");
}

int RunBeep(CParamRecord*, CNodeCoreService*, CJob& job) {
  return RunWithoutComponent(job, "Beep sound", nullptr, "Beep sound failed");
}

int RunStartSendJob(CParamRecord* record, CNodeCoreService*, CJob& job) {
  return RunJobControl(record, job, "Start Send Job", "Starting send job", kTriggerSend);
}

int RunStartReceiveJob(CParamRecord* record, CNodeCoreService*, CJob& job) {
  return RunJobControl(record, job, "Start Receive Job", "Starting receive job", kTriggerReceive);
}

int RunStartJob(CParamRecord* record, CNodeCoreService*, CJob& job) {
  return RunJobControl(record, job, "Start Job", "Starting job", kTriggerRun);
}

int RunStopJob(CParamRecord* record, CNodeCoreService*, CJob& job) {
  return RunJobControl(record, job, "Stop Job", "Stopping job", kTriggerStop);
}

int RunWriteLog(CParamRecord* record, CNodeCoreService*, CJob& job) {
  auto* text = dynamic_cast<CLogTextParams*>(record);
  if (text == nullptr) return FailWithoutRecord(job, "Write Log");
  return WriteActivityLog(job.GetId(), text->text);
}

ActionRunner RunnerFunction(RunnerId id) {
  // With no default label, a compiler can warn when a new RunnerId has no case. A value outside
  // the enumeration drops to the last return, so a caller has to expect null there as well as for
  // kNone.
  switch (id) {
    case RunnerId::kNone: return nullptr;
    case RunnerId::kDialupConnect: return RunDialupConnect;
    case RunnerId::kDialupDisconnect: return RunDialupDisconnect;
    case RunnerId::kExecuteExternalApplication: return RunExecuteExternalApplication;
    case RunnerId::kSleep: return RunSleep;
    case RunnerId::kStartSendJob: return RunStartSendJob;
    case RunnerId::kStartReceiveJob: return RunStartReceiveJob;
    case RunnerId::kStartJob: return RunStartJob;
    case RunnerId::kStopJob: return RunStopJob;
    case RunnerId::kWriteLog: return RunWriteLog;
    case RunnerId::kBeep: return RunBeep;
    case RunnerId::kFTPTransport: return RunFTPTransport;
    case RunnerId::kFileTransport: return RunFileTransport;
  }
  return nullptr;
}

}  // namespace kestrum
