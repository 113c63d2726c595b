#include "engine/actions/action_runners.h"

#include <cstdint>
#include <string>

#include "components/VoExec/api/ivo_app_exec.h"
#include "components/VoExec/api/ivo_sleep.h"
#include "components/VoRas/api/ivo_ras_conn.h"
#include "components/VoSound/api/ivo_beep.h"
#include "engine/actions/job_control.h"
#include "engine/job/job.h"
#include "engine/node/trigger_kind.h"
#include "engine/record/app_exec_params.h"
#include "engine/record/beep_params.h"
#include "engine/record/job_ref_params.h"
#include "engine/record/log_text_params.h"
#include "engine/record/ras_params.h"
#include "engine/record/sleep_params.h"
#include "engine/services/activity_log.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "platform/text_field.h"

namespace kestrum {

namespace {

// Puts a record's text field into a text property of a component.
template <class I>
HRESULT PutField(I* object, HRESULT (I::*put)(BSTR), const char* field, size_t width) {
  BString text = BString::FromUtf8(FieldText(field, width));
  return (object->*put)(text.get());
}

// A new dial-up connection for `entry`; a failure answer when the class
// cannot be created or takes no entry.
HRESULT NewRasConn(const CRasParams& ras, ComPtr<IvoRasConn>* conn) {
  HRESULT hr = CoCreateInstance(CLSID_voRasConn, nullptr, CLSCTX_SERVER, IID_IvoRasConn,
                                conn->ReceiveVoid());
  if (SUCCEEDED(hr) && !*conn) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = PutField(conn->get(), &IvoRasConn::put_Entry, ras.address, CConnParams::kAddressWidth);
  return hr;
}

// Connects the record's entry: entry, user name, password, domain and the
// dialog flag, then Dial.
HRESULT DialEntry(const CRasParams& ras) {
  ComPtr<IvoRasConn> conn;
  HRESULT hr = NewRasConn(ras, &conn);
  if (SUCCEEDED(hr)) hr = PutField(conn.get(), &IvoRasConn::put_Username, ras.userName, CConnParams::kUserNameWidth);
  if (SUCCEEDED(hr)) hr = PutField(conn.get(), &IvoRasConn::put_Password, ras.password, CConnParams::kPasswordWidth);
  if (SUCCEEDED(hr)) hr = PutField(conn.get(), &IvoRasConn::put_Domain, ras.domain, CConnParams::kDomainWidth);
  if (SUCCEEDED(hr)) hr = conn->put_ShowDialog(ras.showDialog);
  if (SUCCEEDED(hr)) hr = conn->Dial();
  return hr;
}

// Hangs up the record's entry.
HRESULT HangupEntry(const CRasParams& ras) {
  ComPtr<IvoRasConn> conn;
  HRESULT hr = NewRasConn(ras, &conn);
  if (SUCCEEDED(hr)) hr = conn->Hangup();
  return hr;
}

// The longest time, in milliseconds, that a component's 16-bit time-out or
// duration holds.
constexpr int32_t kComponentMaxMs = INT16_MAX;
// The time-out of the external-application component that waits until the
// program ends.
constexpr int32_t kAppExecWaitForEver = -1;

// Logs the runner's failure line and answers 1.
int Fail(CJob& job, const char* failureLine) {
  WriteActivityLog(job.GetId(), failureLine);
  return 1;
}

// The stored values are 32 bits wide, the components' 16: a value outside
// the component's range would wrap into another (65535 into -1, a wait for
// ever). Such a value is the runner's failure line, naming it.
bool InComponentRange(CJob& job, const char* failureLine, const char* what, int32_t value, int32_t min, int32_t max) {
  if (value >= min && value <= max) return true;
  const std::string why = std::string("the ") + what + " " + std::to_string(value) + " lies outside " +
                          std::to_string(min) + " to " + std::to_string(max);
  WriteActivityLog(job.GetId(), failureLine, why.c_str());
  return false;
}

// Creates the component `clsid` asking for the interface `iid` of I.
template <class I>
HRESULT CreateComponent(const CLSID& clsid, const IID& iid, ComPtr<I>* component) {
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, iid, component->ReceiveVoid());
  if (SUCCEEDED(hr) && !*component) hr = E_NOINTERFACE;
  return hr;
}

int RunJobControl(CParamRecord* record, CJob& job, const char* actionName, const char* startLine, int kind) {
  auto* ref = dynamic_cast<CJobRefParams*>(record);
  if (ref == nullptr) return FailWithoutRecord(job, actionName);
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

// S_FALSE counts as success: only a negative answer fails the action.
int RunDialupConnect(CParamRecord* record, CNodeCoreService*, CJob& job) {
  auto* ras = dynamic_cast<CRasParams*>(record);
  if (ras == nullptr) return FailWithoutRecord(job, "Dialup Connect");
  WriteActivityLog(job.GetId(), "Starting RAS connect to ",
                   FieldText(ras->address, CConnParams::kAddressWidth).c_str());
  if (FAILED(DialEntry(*ras))) {
    WriteActivityLog(job.GetId(), "RAS connect failed");
    return 1;
  }
  WriteActivityLog(job.GetId(), "RAS connect finished");
  return 0;
}

int RunDialupDisconnect(CParamRecord* record, CNodeCoreService*, CJob& job) {
  auto* ras = dynamic_cast<CRasParams*>(record);
  if (ras == nullptr) return FailWithoutRecord(job, "Dialup Disconnect");
  WriteActivityLog(job.GetId(), "Starting RAS disconnect from ",
                   FieldText(ras->address, CConnParams::kAddressWidth).c_str());
  if (FAILED(HangupEntry(*ras))) {
    WriteActivityLog(job.GetId(), "RAS disconnect failed");
    return 1;
  }
  return 0;
}

int RunExecuteExternalApplication(CParamRecord* record, CNodeCoreService*, CJob& job) {
  auto* params = dynamic_cast<CAppExecParams*>(record);
  if (params == nullptr) return FailWithoutRecord(job, "Execute External Application");
  const std::string appName = FieldText(params->appName, CAppExecParams::kAppNameWidth);
  WriteActivityLog(job.GetId(), "Starting external application", appName.c_str());
  const char* failure = "Failed to start external application";
  if (!InComponentRange(job, failure, "time-out", params->timeout, kAppExecWaitForEver, kComponentMaxMs)) return 1;
  ComPtr<IvoAppExec> exec;
  HRESULT hr = CreateComponent(CLSID_voAppExec, IID_IvoAppExec, &exec);
  if (SUCCEEDED(hr)) hr = PutField(exec.get(), &IvoAppExec::put_AppName, params->appName, CAppExecParams::kAppNameWidth);
  // An empty command line or directory is not handed over, so that the
  // program starts with none.
  if (SUCCEEDED(hr) && params->cmdLine[0] != '\0')
    hr = PutField(exec.get(), &IvoAppExec::put_CmdLine, params->cmdLine, CAppExecParams::kCmdLineWidth);
  if (SUCCEEDED(hr) && params->currDir[0] != '\0')
    hr = PutField(exec.get(), &IvoAppExec::put_CurrDir, params->currDir, CAppExecParams::kCurrDirWidth);
  if (SUCCEEDED(hr)) hr = exec->put_Timeout(static_cast<int16_t>(params->timeout));
  if (SUCCEEDED(hr)) hr = exec->Execute();
  exec.Reset();
  if (FAILED(hr)) return Fail(job, failure);
  WriteActivityLog(job.GetId(), "Executed external application", appName.c_str());
  return 0;
}

int RunSleep(CParamRecord* record, CNodeCoreService*, CJob& job) {
  auto* params = dynamic_cast<CSleepParams*>(record);
  if (params == nullptr) return FailWithoutRecord(job, "Sleep");
  WriteActivityLog(job.GetId(), "Sleep");
  const char* failure = "Sleep failed";
  if (!InComponentRange(job, failure, "time-out", params->timeout, 0, kComponentMaxMs)) return 1;
  ComPtr<IvoSleep> sleep;
  HRESULT hr = CreateComponent(CLSID_voSleep, IID_IvoSleep, &sleep);
  if (SUCCEEDED(hr)) hr = sleep->put_Timeout(static_cast<int16_t>(params->timeout));
  if (SUCCEEDED(hr)) hr = sleep->Sleep();
  sleep.Reset();
  if (FAILED(hr)) return Fail(job, failure);
  WriteActivityLog(job.GetId(), "Sleep finished");
  return 0;
}

int RunBeep(CParamRecord* record, CNodeCoreService*, CJob& job) {
  auto* params = dynamic_cast<CBeepParams*>(record);
  if (params == nullptr) return FailWithoutRecord(job, "Beep");
  WriteActivityLog(job.GetId(), "Beep sound");
  const char* failure = "Beep sound failed";
  if (!InComponentRange(job, failure, "duration", params->duration, 0, kComponentMaxMs) ||
      !InComponentRange(job, failure, "frequency", params->frequency, kBeepMinFrequency, kBeepMaxFrequency)) {
    return 1;
  }
  ComPtr<IvoBeep> beep;
  HRESULT hr = CreateComponent(CLSID_voBeep, IID_IvoBeep, &beep);
  if (SUCCEEDED(hr)) hr = beep->put_Duration(static_cast<int16_t>(params->duration));
  if (SUCCEEDED(hr)) hr = beep->put_Frequency(static_cast<int16_t>(params->frequency));
  if (SUCCEEDED(hr)) hr = beep->Execute();
  beep.Reset();
  if (FAILED(hr)) return Fail(job, failure);
  WriteActivityLog(job.GetId(), "Beep sound finished");
  return 0;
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
