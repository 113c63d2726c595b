#include "engine/actions/action_runners.h"

#include <string>

#include "components/VoRas/api/ivo_ras_conn.h"
#include "engine/actions/job_control.h"
#include "engine/job/job.h"
#include "engine/node/trigger_kind.h"
#include "engine/record/app_exec_params.h"
#include "engine/record/job_ref_params.h"
#include "engine/record/log_text_params.h"
#include "engine/record/ras_params.h"
#include "engine/services/activity_log.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "platform/text_field.h"

namespace kestrum {

namespace {

// The component classes that these actions drive are not part of this
// build: creating one fails, and the runner reports it as it reports a
// component that is missing on the machine.
int RunWithoutComponent(CJob& job, const char* startLine, const char* parameter, const char* failureLine) {
  WriteActivityLog(job.GetId(), startLine, parameter);
  WriteActivityLog(job.GetId(), failureLine);
  return 1;
}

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
