/*
 * Carries out one configured action of a job, either by driving COM components for dial-up,
 * external programs, sleep and beep, or by asking the RunContext to start or stop a job or write
 * to its log. Each runner first has the generic record cast to the kind it needs and gives up
 * through FailWithoutRecord when that fails. The component runners then create their object, set
 * its properties and only after that call the method that does the work. An HRESULT is carried
 * through these steps, so the first failure skips the rest and ends in one failure line.
 */
#include "engine/actions/action_runners.h"

#include <cstdint>
#include <string>

#include "components/VoExec/api/ivo_app_exec.h"
#include "components/VoExec/api/ivo_sleep.h"
#include "components/VoRas/api/ivo_ras_conn.h"
#include "components/VoSound/api/ivo_beep.h"
#include "engine/actions/run_context.h"
#include "engine/node/trigger_kind.h"
#include "engine/record/app_exec_params.h"
#include "engine/record/beep_params.h"
#include "engine/record/job_ref_params.h"
#include "engine/record/log_text_params.h"
#include "engine/record/ras_params.h"
#include "engine/record/sleep_params.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "platform/text_field.h"

namespace kestrum {

namespace {

// Puts a record's text field into a text property of a component.
template <class I>
HRESULT PutField(I* object, HRESULT (I::*put)(BSTR), const char* field, size_t width) {
  // The field is a bare pointer here, so its width has to come along with it. `text` must live
  // through the call below; by COM's rules a component that wants to keep an incoming BSTR makes
  // its own copy.
  BString text = BString::FromUtf8(FieldText(field, width));
  return (object->*put)(text.get());
}

// A new dial-up connection for `entry`; a failure answer when the class
// cannot be created or takes no entry.
HRESULT NewRasConn(const CRasParams& ras, ComPtr<IvoRasConn>* conn) {
  HRESULT hr = CoCreateInstance(CLSID_voRasConn, nullptr, CLSCTX_SERVER, IID_IvoRasConn,
                                conn->ReceiveVoid());
  // A success answer without a pointer is turned into a failure, so that the calls through conn do
  // not meet null.
  if (SUCCEEDED(hr) && !*conn) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = PutField(conn->get(), &IvoRasConn::put_Entry, ras.address, CConnParams::kAddressWidth);
  return hr;
}

// Connects the record's entry: entry, user name, password, domain and the
// dialog flag, then Dial.
HRESULT DialEntry(const CRasParams& ras) {
  ComPtr<IvoRasConn> conn;
  HRESULT hr = NewRasConn(ras, &conn);
  // Each step runs only if the ones before it succeeded, so Dial is not reached after a property
  // was refused, and the caller gets the first failure.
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
  // The object that dialled was local to DialEntry and is gone, so the entry is all that tells
  // this one which connection to end.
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
int Fail(RunContext& context, const char* failureLine) {
  context.Log().Write(failureLine);
  return 1;
}

// The stored values are 32 bits wide, the components' 16: a value outside
// the component's range would wrap into another (65535 into -1, a wait for
// ever). Such a value is the runner's failure line, naming it.
bool InComponentRange(RunContext& context, const char* failureLine, const char* what, int32_t value, int32_t min, int32_t max) {
  // Both bounds are allowed. A time-out of 40000 against -1 to 32767 is refused as "the time-out
  // 40000 lies outside -1 to 32767"; the callers then return 1 without logging again.
  if (value >= min && value <= max) return true;
  const std::string why = std::string("the ") + what + " " + std::to_string(value) + " lies outside " +
                          std::to_string(min) + " to " + std::to_string(max);
  context.Log().Write(failureLine, why.c_str());
  return false;
}

// Creates the component `clsid` asking for the interface `iid` of I.
template <class I>
HRESULT CreateComponent(const CLSID& clsid, const IID& iid, ComPtr<I>* component) {
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, iid, component->ReceiveVoid());
  if (SUCCEEDED(hr) && !*component) hr = E_NOINTERFACE;
  return hr;
}

int RunJobControl(CParamRecord* record, RunContext& context, const char* actionName, const char* startLine,
                  int kind) {
  auto* ref = dynamic_cast<CJobRefParams*>(record);
  if (ref == nullptr) return FailWithoutRecord(context, actionName);
  context.Log().Write(startLine, std::to_string(ref->jobId).c_str());
  // Stopping answers a number, with 0 for success, where starting answers a Status. Only the
  // Status carries a message, so a failed stop adds no line from this function.
  if (kind == kTriggerStop) return context.StopJob(ref->jobId) == 0 ? kActionSucceeded : kActionFailed;
  if (Status st = context.RunJob(ref->jobId, kind); !st.ok()) {
    context.Log().Write("ERROR : ", st.message().c_str());
    return kActionFailed;
  }
  return kActionSucceeded;
}

}  // namespace

int FailWithoutRecord(RunContext& context, const char* actionName) {
  const std::string why = std::string("the action \"") + actionName + "\" of job " +
                          std::to_string(context.JobId()) +
                          " has no parameters of its kind; configure the action again";
  context.Log().Write("ERROR : ", why.c_str());
  return kActionFailed;
}

// S_FALSE counts as success: only a negative answer fails the action.
int RunDialupConnect(CParamRecord* record, RunContext& context) {
  auto* ras = dynamic_cast<CRasParams*>(record);
  if (ras == nullptr) return FailWithoutRecord(context, "Dialup Connect");
  // Written before dialling, so the failure line below can do without the entry's name.
  context.Log().Write("Starting RAS connect to ",
                   FieldText(ras->address, CConnParams::kAddressWidth).c_str());
  if (FAILED(DialEntry(*ras))) {
    context.Log().Write("RAS connect failed");
    return 1;
  }
  context.Log().Write("RAS connect finished");
  return 0;
}

int RunDialupDisconnect(CParamRecord* record, RunContext& context) {
  auto* ras = dynamic_cast<CRasParams*>(record);
  if (ras == nullptr) return FailWithoutRecord(context, "Dialup Disconnect");
  context.Log().Write("Starting RAS disconnect from ",
                   FieldText(ras->address, CConnParams::kAddressWidth).c_str());
  if (FAILED(HangupEntry(*ras))) {
    context.Log().Write("RAS disconnect failed");
    return 1;
  }
  // Success leaves just the start line from this runner, where a connect also writes a finishing
  // line.
  return 0;
}

int RunExecuteExternalApplication(CParamRecord* record, RunContext& context) {
  auto* params = dynamic_cast<CAppExecParams*>(record);
  if (params == nullptr) return FailWithoutRecord(context, "Execute External Application");
  const std::string appName = FieldText(params->appName, CAppExecParams::kAppNameWidth);
  context.Log().Write("Starting external application", appName.c_str());
  const char* failure = "Failed to start external application";
  // Checked before the component is created, so a refused value starts nothing. The lower bound
  // admits -1, the wait for the program's end, but not -2.
  if (!InComponentRange(context, failure, "time-out", params->timeout, kAppExecWaitForEver, kComponentMaxMs)) return 1;
  ComPtr<IvoAppExec> exec;
  HRESULT hr = CreateComponent(CLSID_voAppExec, IID_IvoAppExec, &exec);
  if (SUCCEEDED(hr)) hr = PutField(exec.get(), &IvoAppExec::put_AppName, params->appName, CAppExecParams::kAppNameWidth);
  // An empty command line or directory is not handed over, so that the
  // program starts with none.
  if (SUCCEEDED(hr) && params->cmdLine[0] != '\0')
    hr = PutField(exec.get(), &IvoAppExec::put_CmdLine, params->cmdLine, CAppExecParams::kCmdLineWidth);
  if (SUCCEEDED(hr) && params->currDir[0] != '\0')
    hr = PutField(exec.get(), &IvoAppExec::put_CurrDir, params->currDir, CAppExecParams::kCurrDirWidth);
  // The cast to 16 bits keeps the value only because of the range check above; the two must stay
  // together.
  if (SUCCEEDED(hr)) hr = exec->put_Timeout(static_cast<int16_t>(params->timeout));
  if (SUCCEEDED(hr)) hr = exec->Execute();
  exec.Reset();
  // The component's answer alone decides; the program's own exit code is not read here.
  if (FAILED(hr)) return Fail(context, failure);
  context.Log().Write("Executed external application", appName.c_str());
  return 0;
}

int RunSleep(CParamRecord* record, RunContext& context) {
  auto* params = dynamic_cast<CSleepParams*>(record);
  if (params == nullptr) return FailWithoutRecord(context, "Sleep");
  context.Log().Write("Sleep");
  const char* failure = "Sleep failed";
  // The lower bound is 0, so the -1 that an external program's time-out accepts is refused here. A
  // sleep of 60000 is refused too, as the longest is 32767 milliseconds, about 33 seconds.
  if (!InComponentRange(context, failure, "time-out", params->timeout, 0, kComponentMaxMs)) return 1;
  ComPtr<IvoSleep> sleep;
  HRESULT hr = CreateComponent(CLSID_voSleep, IID_IvoSleep, &sleep);
  if (SUCCEEDED(hr)) hr = sleep->put_Timeout(static_cast<int16_t>(params->timeout));
  if (SUCCEEDED(hr)) hr = sleep->Sleep();
  sleep.Reset();
  if (FAILED(hr)) return Fail(context, failure);
  context.Log().Write("Sleep finished");
  return 0;
}

int RunBeep(CParamRecord* record, RunContext& context) {
  auto* params = dynamic_cast<CBeepParams*>(record);
  if (params == nullptr) return FailWithoutRecord(context, "Beep");
  context.Log().Write("Beep sound");
  const char* failure = "Beep sound failed";
  // The duration is tested first and || stops at the first refusal, so one failure line is written
  // even when both values are out of range.
  if (!InComponentRange(context, failure, "duration", params->duration, 0, kComponentMaxMs) ||
      !InComponentRange(context, failure, "frequency", params->frequency, kBeepMinFrequency, kBeepMaxFrequency)) {
    return 1;
  }
  ComPtr<IvoBeep> beep;
  HRESULT hr = CreateComponent(CLSID_voBeep, IID_IvoBeep, &beep);
  if (SUCCEEDED(hr)) hr = beep->put_Duration(static_cast<int16_t>(params->duration));
  // The frequency limits must themselves fit 16 bits for this cast to keep the value.
  if (SUCCEEDED(hr)) hr = beep->put_Frequency(static_cast<int16_t>(params->frequency));
  if (SUCCEEDED(hr)) hr = beep->Execute();
  beep.Reset();
  if (FAILED(hr)) return Fail(context, failure);
  context.Log().Write("Beep sound finished");
  return 0;
}

// The send, receive and plain start runners differ only in their texts and in the kind that
// RunJobControl passes on to RunJob.
int RunStartSendJob(CParamRecord* record, RunContext& context) {
  return RunJobControl(record, context, "Start Send Job", "Starting send job", kTriggerSend);
}

int RunStartReceiveJob(CParamRecord* record, RunContext& context) {
  return RunJobControl(record, context, "Start Receive Job", "Starting receive job", kTriggerReceive);
}

int RunStartJob(CParamRecord* record, RunContext& context) {
  return RunJobControl(record, context, "Start Job", "Starting job", kTriggerRun);
}

// kTriggerStop does not reach RunJob: RunJobControl picks it out and calls StopJob instead.
int RunStopJob(CParamRecord* record, RunContext& context) {
  return RunJobControl(record, context, "Stop Job", "Stopping job", kTriggerStop);
}

int RunWriteLog(CParamRecord* record, RunContext& context) {
  auto* text = dynamic_cast<CLogTextParams*>(record);
  if (text == nullptr) return FailWithoutRecord(context, "Write Log");
  // Turns the log's 0 for success into the action's own result constant.
  return context.Log().Write(text->text) == 0 ? kActionSucceeded : kActionFailed;
}


}  // namespace kestrum
