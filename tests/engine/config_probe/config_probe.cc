// A component library for testing action configuration: it registers under
// the class ids of every settings component, records each call and answers
// what the test asks for through the environment:
//   KESTRUM_PROBE_LOG        file that gets one line per call
//                            ("put Entry=x", "Configure", "get Entry")
//   KESTRUM_PROBE_CONFIGURE  Configure's answer: S_OK (default), S_FALSE, E_FAIL
//   KESTRUM_PROBE_FAIL       the one call that fails with E_FAIL and error
//                            information ("get Password")
//   KESTRUM_PROBE_GET_<Name> what get <Name> answers; otherwise what was put
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "components/VoConfig/api/ivo_job_number_dlg.h"
#include "components/VoConfig/api/ivo_log_text_dlg.h"
#include "components/VoConfig/api/ivo_transport_dlg.h"
#include "components/VoExec/api/ivo_app_exec.h"
#include "components/VoExec/api/ivo_sleep.h"
#include "components/VoRas/api/ivo_ras_conn.h"
#include "components/VoSound/api/ivo_beep.h"
#include "platform/com/bstr.h"
#include "platform/com/com_module.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/error_info.h"
#include "platform/com/type_library.h"

namespace kestrum {
namespace {

inline constexpr Guid LIBID_ConfigProbe = MakeGuid("{81E99DA8-B979-445C-958E-620889B182AB}");
const TypeLibrary kProbeLibrary{LIBID_ConfigProbe, "ConfigProbe", 1, 0};

std::string Env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

// The calls and values of one probe object.
class ProbeState {
 protected:
  HRESULT Call(const std::string& line, const std::string& call) {
    const std::string log = Env("KESTRUM_PROBE_LOG");
    if (!log.empty()) std::ofstream(log, std::ios::app) << line << "\n";
    if (Env("KESTRUM_PROBE_FAIL") == call)
      return ReportError(IID_NULL, u"ConfigProbe", "the probe was told to fail " + call, E_FAIL);
    return S_OK;
  }
  HRESULT PutText(const char* name, BSTR value) {
    texts_[name] = Utf8FromBstr(value);
    return Call(std::string("put ") + name + "=" + texts_[name], std::string("put ") + name);
  }
  HRESULT GetText(const char* name, BSTR* value) {
    if (HRESULT hr = Call(std::string("get ") + name, std::string("get ") + name); FAILED(hr)) return hr;
    const char* given = std::getenv(("KESTRUM_PROBE_GET_" + std::string(name)).c_str());
    *value = BstrFromUtf8(given ? std::string(given) : texts_[name]);
    return S_OK;
  }
  template <class N>
  HRESULT PutNumber(const char* name, N value) {
    numbers_[name] = value;
    return Call(std::string("put ") + name + "=" + std::to_string(value), std::string("put ") + name);
  }
  template <class N>
  HRESULT GetNumber(const char* name, N* value) {
    if (HRESULT hr = Call(std::string("get ") + name, std::string("get ") + name); FAILED(hr)) return hr;
    const char* given = std::getenv(("KESTRUM_PROBE_GET_" + std::string(name)).c_str());
    *value = static_cast<N>(given ? std::atol(given) : numbers_[name]);
    return S_OK;
  }
  HRESULT ProbeConfigure() {
    if (HRESULT hr = Call("Configure", "Configure"); FAILED(hr)) return hr;
    const std::string answer = Env("KESTRUM_PROBE_CONFIGURE");
    if (answer == "S_FALSE") return S_FALSE;
    if (answer == "E_FAIL") return ReportError(IID_NULL, u"ConfigProbe", "the dialog could not be built", E_FAIL);
    return S_OK;
  }
  HRESULT Other(const char* name) { return Call(name, name); }

 private:
  std::map<std::string, std::string> texts_;
  std::map<std::string, long> numbers_;
};

#define PROBE_TEXT(Name)                                                   \
  HRESULT get_##Name(BSTR* v) override { return this->GetText(#Name, v); }      \
  HRESULT put_##Name(BSTR v) override { return this->PutText(#Name, v); }
#define PROBE_NUMBER(Name, N)                                              \
  HRESULT get_##Name(N* v) override { return this->GetNumber(#Name, v); }        \
  HRESULT put_##Name(N v) override { return this->PutNumber(#Name, v); }
#define PROBE_CONFIGURE \
  HRESULT Configure() override { return this->ProbeConfigure(); }

template <class I, const TypeInfo& kInfo>
class Probe : public DispatchImpl<I, kInfo>, protected ProbeState {
 public:
  void* FindInterface(const IID& iid) { return this->FindDualInterface(iid); }
};

extern const TypeInfo kRasInfo, kAppExecInfo, kSleepInfo, kBeepInfo, kJobNumberInfo, kLogTextInfo, kFtpInfo, kFileInfo;
const TypeInfo kRasInfo{"IvoRasConn", &IID_IvoRasConn, &kProbeLibrary, {}};
const TypeInfo kAppExecInfo{"IvoAppExec", &IID_IvoAppExec, &kProbeLibrary, {}};
const TypeInfo kSleepInfo{"IvoSleep", &IID_IvoSleep, &kProbeLibrary, {}};
const TypeInfo kBeepInfo{"IvoBeep", &IID_IvoBeep, &kProbeLibrary, {}};
const TypeInfo kJobNumberInfo{"IvoJobNumberDlg", &IID_IvoJobNumberDlg, &kProbeLibrary, {}};
const TypeInfo kLogTextInfo{"IvoLogTextDlg", &IID_IvoLogTextDlg, &kProbeLibrary, {}};
const TypeInfo kFtpInfo{"IvoFTPTransportDlg", &IID_IvoFTPTransportDlg, &kProbeLibrary, {}};
const TypeInfo kFileInfo{"IvoFileTransportDlg", &IID_IvoFileTransportDlg, &kProbeLibrary, {}};

class RasProbe : public Probe<IvoRasConn, kRasInfo> {
 public:
  PROBE_TEXT(Entry)
  PROBE_TEXT(Username)
  PROBE_TEXT(Password)
  PROBE_TEXT(Domain)
  PROBE_NUMBER(ForceHangup, int32_t)
  PROBE_NUMBER(ShowDialog, int32_t)
  PROBE_NUMBER(EntryEditDlg, int32_t)
  PROBE_CONFIGURE
  HRESULT DialError() override { return Other("DialError"); }
  HRESULT IsConnected() override { return Other("IsConnected"); }
  HRESULT Dial() override { return Other("Dial"); }
  HRESULT Hangup() override { return Other("Hangup"); }
};

class AppExecProbe : public Probe<IvoAppExec, kAppExecInfo> {
 public:
  PROBE_TEXT(AppName)
  PROBE_TEXT(CmdLine)
  PROBE_TEXT(CurrDir)
  PROBE_NUMBER(Timeout, int16_t)
  PROBE_CONFIGURE
  HRESULT Execute() override { return Other("Execute"); }
};

class SleepProbe : public Probe<IvoSleep, kSleepInfo> {
 public:
  PROBE_NUMBER(Timeout, int16_t)
  PROBE_CONFIGURE
  HRESULT Sleep() override { return Other("Sleep"); }
};

class BeepProbe : public Probe<IvoBeep, kBeepInfo> {
 public:
  PROBE_NUMBER(Frequency, int16_t)
  PROBE_NUMBER(Duration, int16_t)
  PROBE_CONFIGURE
  HRESULT Execute() override { return Other("Execute"); }
};

class JobNumberProbe : public Probe<IvoJobNumberDlg, kJobNumberInfo> {
 public:
  PROBE_NUMBER(JobId, int16_t)
  PROBE_CONFIGURE
};

class LogTextProbe : public Probe<IvoLogTextDlg, kLogTextInfo> {
 public:
  PROBE_CONFIGURE
  PROBE_TEXT(Text)
};

template <class I, const TypeInfo& kInfo>
class TransportProbe : public Probe<I, kInfo> {
 public:
  PROBE_CONFIGURE
  PROBE_TEXT(UserName)
  PROBE_TEXT(Password)
  PROBE_TEXT(Address)
  PROBE_TEXT(RemoteDirectory)
};

const ClassEntry kProbeClasses[] = {
    {&CLSID_voRasConn, "voRasConn", &CreateComInstance<RasProbe>},
    {&CLSID_voAppExec, "voAppExec", &CreateComInstance<AppExecProbe>},
    {&CLSID_voSleep, "voSleep", &CreateComInstance<SleepProbe>},
    {&CLSID_voBeep, "voBeep", &CreateComInstance<BeepProbe>},
    {&CLSID_voJobNumberDlg, "voJobNumberDlg", &CreateComInstance<JobNumberProbe>},
    {&CLSID_voLogTextDlg, "voLogTextDlg", &CreateComInstance<LogTextProbe>},
    {&CLSID_voFTPTransportDlg, "voFTPTransportDlg",
     &CreateComInstance<TransportProbe<IvoFTPTransportDlg, kFtpInfo>>},
    {&CLSID_voFileTransportDlg, "voFileTransportDlg",
     &CreateComInstance<TransportProbe<IvoFileTransportDlg, kFileInfo>>},
};

ComModule probe_module("ConfigProbe", kProbeLibrary, kProbeClasses);

}  // namespace
}  // namespace kestrum
