/*
 * Lets a user edit an action's parameter record in the dialog of a COM component. EditParamRecord
 * chooses an edit function by configuration type, and As first checks that the record has the
 * class that function expects. The function puts the record's values into the component, shows the
 * dialog and, after OK, reads them back into a clone. ConfigComponent wraps these calls and turns
 * a failing HRESULT into a ComponentError. The clone is made after OK and handed out once every
 * get has succeeded, so a cancel or an error never yields a half-edited record.
 */
#include "engine/job/action_config.h"

#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>

#include "components/VoConfig/api/ivo_job_number_dlg.h"
#include "components/VoConfig/api/ivo_log_text_dlg.h"
#include "components/VoConfig/api/ivo_transport_dlg.h"
#include "components/VoExec/api/ivo_app_exec.h"
#include "components/VoExec/api/ivo_sleep.h"
#include "components/VoRas/api/ivo_ras_conn.h"
#include "components/VoSound/api/ivo_beep.h"
#include "engine/job/component_error.h"
#include "engine/record/app_exec_params.h"
#include "engine/record/beep_params.h"
#include "engine/record/job_ref_params.h"
#include "engine/record/log_text_params.h"
#include "engine/record/ras_params.h"
#include "engine/record/sleep_params.h"
#include "engine/record/transport_params.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "platform/text_field.h"

namespace kestrum {

namespace {

// The component of one configuration, named as messages name it. Every
// failing call throws ComponentError, so that the edit stops at the first
// failure and the caller's record stays as it was.
template <class I>
class ConfigComponent final {
 public:
  // Once the constructor has returned, object_ is not null, so the other methods use it without a
  // test.
  ConfigComponent(std::string_view kind, const char* className, const CLSID& clsid, const IID& iid)
      : kind_(kind), className_(className) {
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, iid, object_.ReceiveVoid());
    // A success answer that brings no object counts as a failure too; otherwise the first put
    // would go through a null pointer.
    if (SUCCEEDED(hr) && !object_) hr = E_NOINTERFACE;
    if (FAILED(hr)) {
      // An unregistered class gets ENOENT, so a caller can tell a component that is not installed
      // from one that failed to start (EIO).
      Fail("its settings component " + std::string(className_) + " " + FormatGuid(clsid) + " cannot be created",
           hr, hr == REGDB_E_CLASSNOTREG ? ENOENT : EIO);
    }
  }

  I* operator->() const { return object_.get(); }

  // Throws when `hr` is a failure of the call `what` ("put Entry").
  void Check(HRESULT hr, std::string_view what) const {
    // FAILED is true for negative answers only. S_FALSE and other success codes pass, which
    // Configure needs to tell a cancel from an error.
    if (FAILED(hr)) Fail(std::string(className_) + "'s " + std::string(what) + " failed", hr, EIO);
  }

  // `width` is the size of the whole field in the record, passed by hand because a plain pointer
  // carries none; it must match the array that `field` points to. The local `text` keeps the BSTR
  // alive for the length of the call.
  void PutText(HRESULT (I::*put)(BSTR), const char* field, size_t width, std::string_view name) const {
    BString text = BString::FromUtf8(FieldText(field, width));
    Check((object_.get()->*put)(text.get()), "put " + std::string(name));
  }

  // A text that does not fit its field is refused rather than cut: a cut
  // address, password or directory would name something else.
  template <size_t N>
  void GetText(HRESULT (I::*get)(BSTR*), char (&field)[N], std::string_view name) const {
    BString text;
    Check((object_.get()->*get)(text.Receive()), "get " + std::string(name));
    const std::string utf8 = text.Utf8();
    // The limit counts UTF-8 bytes, not characters, and leaves one byte of the field over. With N
    // = 10 at most 9 bytes fit, so five letters of two bytes each (10 bytes) are refused.
    if (!FitsField(utf8, N)) {
      Fail("the " + std::string(name) + " that " + className_ + " gave back is " + std::to_string(utf8.size()) +
               " bytes long; at most " + std::to_string(N - 1) + " bytes fit",
           DISP_E_OVERFLOW, EOVERFLOW);
    }
    CopyToField(field, N, utf8);
  }

  // The component holds the value in 16 bits: a record value outside them
  // is refused, since the dialog would show and give back another number.
  void PutShort(HRESULT (I::*put)(int16_t), int32_t value, std::string_view name) const {
    // Without this test the cast below would wrap: 40000 would reach the component as -25536.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
      Fail("its " + std::string(name) + " " + std::to_string(value) + " does not fit " + className_ +
               "'s 16-bit property (-32768 to 32767)",
           DISP_E_OVERFLOW, EOVERFLOW);
    }
    Check((object_.get()->*put)(static_cast<int16_t>(value)), "put " + std::string(name));
  }

  // Taken back sign-extended into the record's 32-bit field.
  void GetShort(HRESULT (I::*get)(int16_t*), int32_t* field, std::string_view name) const {
    // The value lands in a local first, so the record's field is written only after Check has
    // passed.
    int16_t value = 0;
    Check((object_.get()->*get)(&value), "get " + std::string(name));
    *field = value;
  }

  // Property and record field are both 32 bits wide, so no range test is needed here.
  void PutLong(HRESULT (I::*put)(int32_t), int32_t value, std::string_view name) const {
    Check((object_.get()->*put)(value), "put " + std::string(name));
  }

  void GetLong(HRESULT (I::*get)(int32_t*), int32_t* field, std::string_view name) const {
    int32_t value = 0;
    Check((object_.get()->*get)(&value), "get " + std::string(name));
    *field = value;
  }

  // Shows the dialog: true for OK, false for Cancel (or any other answer
  // that is not a failure).
  bool Configure() const {
    HRESULT hr = object_->Configure();
    Check(hr, "Configure");
    // S_FALSE, the usual answer for Cancel, is a success code and so gets past Check; only an
    // exact S_OK counts as OK.
    return hr == S_OK;
  }

 private:
  // Builds the one message form used for every failure: the action kind, what went wrong and, in
  // brackets, the HRESULT's name with the component's own text if it left one. A failed put on the
  // sleep component reads "voSleep's put Timeout failed" before the brackets.
  [[noreturn]] void Fail(const std::string& what, HRESULT hr, int code) const {
    std::string message = "\"" + std::string(kind_) + "\" cannot be configured: " + what;
    // The messages about values that do not fit already give the size or number and the limit, so
    // they go out without the brackets.
    if (hr != DISP_E_OVERFLOW) {
      message += " (" + std::string(HresultName(hr));
      const std::string detail = TakeErrorText();
      if (!detail.empty()) message += ": " + detail;
      message += ")";
    }
    throw ComponentError(Status::Error(std::move(message), code), hr);
  }

  // Neither name is copied: the caller's kind text and the class name must outlive this object.
  std::string_view kind_;
  const char* className_;
  ComPtr<I> object_;
};

// The edited copy of `record`, of the record's own kind.
template <class R>
std::unique_ptr<R> CopyOf(const R& record) {
  // Cloning keeps the fields that the dialog does not show. Clone answers the base type; the cast
  // back relies on it making an object of the same class as `record`, and release passes the
  // ownership straight to the new pointer.
  return std::unique_ptr<R>(static_cast<R*>(record.Clone().release()));
}

template <class R>
const R& As(const CParamRecord& record, int32_t type, std::string_view kind) {
  // The type number and the record arrive separately and may disagree. The checked cast turns a
  // mismatch into an error, where a static_cast would read the fields of another class.
  const R* typed = dynamic_cast<const R*>(&record);
  if (typed == nullptr) {
    throw ComponentError(Status::Error("\"" + std::string(kind) + "\" cannot be configured: its parameter record " +
                                           "is not of the kind configuration type " + std::to_string(type) +
                                           " edits",
                                       EINVAL),
                         E_INVALIDARG);
  }
  // Still the caller's own record, seen through its real class; the edit functions only read it.
  return *typed;
}

// Serves types 1 and 11, which share record class and component; `type` is passed in only to
// choose the dialog's form.
std::unique_ptr<CParamRecord> EditRas(const CRasParams& in, int32_t type, std::string_view kind) {
  using I = IvoRasConn;
  ConfigComponent<I> c(kind, "voRasConn", CLSID_voRasConn, IID_IvoRasConn);
  c.PutText(&I::put_Entry, in.address, CConnParams::kAddressWidth, "Entry");
  c.PutText(&I::put_Username, in.userName, CConnParams::kUserNameWidth, "Username");
  c.PutText(&I::put_Password, in.password, CConnParams::kPasswordWidth, "Password");
  c.PutText(&I::put_Domain, in.domain, CConnParams::kDomainWidth, "Domain");
  c.PutLong(&I::put_ShowDialog, in.showDialog, "ShowDialog");
  // Disconnecting edits the entry in the same dialog, in its other form;
  // the choice is the action kind's, so it is never taken back.
  c.PutLong(&I::put_EntryEditDlg, type == 11 ? 1 : 0, "EntryEditDlg");
  // On Cancel nothing has been cloned or read back yet; the null tells the caller to keep its
  // record.
  if (!c.Configure()) return nullptr;
  // If a get below throws, `out` is destroyed with the values read so far.
  auto out = CopyOf(in);
  c.GetText(&I::get_Entry, out->address, "Entry");
  c.GetText(&I::get_Username, out->userName, "Username");
  c.GetText(&I::get_Password, out->password, "Password");
  c.GetText(&I::get_Domain, out->domain, "Domain");
  c.GetLong(&I::get_ShowDialog, &out->showDialog, "ShowDialog");
  return out;
}

std::unique_ptr<CParamRecord> EditAppExec(const CAppExecParams& in, std::string_view kind) {
  using I = IvoAppExec;
  ConfigComponent<I> c(kind, "voAppExec", CLSID_voAppExec, IID_IvoAppExec);
  c.PutText(&I::put_AppName, in.appName, CAppExecParams::kAppNameWidth, "AppName");
  c.PutText(&I::put_CmdLine, in.cmdLine, CAppExecParams::kCmdLineWidth, "CmdLine");
  c.PutText(&I::put_CurrDir, in.currDir, CAppExecParams::kCurrDirWidth, "CurrDir");
  // The record holds 32 bits and the property 16, so a Timeout above 32767 throws here, before the
  // dialog is shown.
  c.PutShort(&I::put_Timeout, in.timeout, "Timeout");
  if (!c.Configure()) return nullptr;
  auto out = CopyOf(in);
  c.GetText(&I::get_AppName, out->appName, "AppName");
  c.GetText(&I::get_CmdLine, out->cmdLine, "CmdLine");
  c.GetText(&I::get_CurrDir, out->currDir, "CurrDir");
  c.GetShort(&I::get_Timeout, &out->timeout, "Timeout");
  return out;
}

std::unique_ptr<CParamRecord> EditSleep(const CSleepParams& in, std::string_view kind) {
  using I = IvoSleep;
  ConfigComponent<I> c(kind, "voSleep", CLSID_voSleep, IID_IvoSleep);
  c.PutShort(&I::put_Timeout, in.timeout, "Timeout");
  if (!c.Configure()) return nullptr;
  auto out = CopyOf(in);
  // The dialog's number replaces the old one in the clone only; the caller has to store the
  // answered record for the edit to take effect.
  c.GetShort(&I::get_Timeout, &out->timeout, "Timeout");
  return out;
}

std::unique_ptr<CParamRecord> EditBeep(const CBeepParams& in, std::string_view kind) {
  using I = IvoBeep;
  ConfigComponent<I> c(kind, "voBeep", CLSID_voBeep, IID_IvoBeep);
  c.PutShort(&I::put_Duration, in.duration, "Duration");
  c.PutShort(&I::put_Frequency, in.frequency, "Frequency");
  if (!c.Configure()) return nullptr;
  auto out = CopyOf(in);
  // If this get succeeds and the next one fails, the new duration is dropped along with `out`, so
  // the pair is never half updated.
  c.GetShort(&I::get_Duration, &out->duration, "Duration");
  c.GetShort(&I::get_Frequency, &out->frequency, "Frequency");
  return out;
}

std::unique_ptr<CParamRecord> EditJobRef(const CJobRefParams& in, std::string_view kind) {
  using I = IvoJobNumberDlg;
  ConfigComponent<I> c(kind, "voJobNumberDlg", CLSID_voJobNumberDlg, IID_IvoJobNumberDlg);
  // A job id above 32767 cannot be edited here: the put throws instead of showing another job's
  // number.
  c.PutShort(&I::put_JobId, in.jobId, "JobId");
  if (!c.Configure()) return nullptr;
  auto out = CopyOf(in);
  c.GetShort(&I::get_JobId, &out->jobId, "JobId");
  return out;
}

std::unique_ptr<CParamRecord> EditLogText(const CLogTextParams& in, std::string_view kind) {
  using I = IvoLogTextDlg;
  ConfigComponent<I> c(kind, "voLogTextDlg", CLSID_voLogTextDlg, IID_IvoLogTextDlg);
  c.PutText(&I::put_Text, in.text, CLogTextParams::kTextWidth, "Text");
  if (!c.Configure()) return nullptr;
  auto out = CopyOf(in);
  // The size limit comes from the array type of out->text, so it follows the record if the field
  // is resized.
  c.GetText(&I::get_Text, out->text, "Text");
  return out;
}

template <class R, class I>
std::unique_ptr<CParamRecord> EditTransport(const R& in, std::string_view kind, const char* className,
                                            const CLSID& clsid, const IID& iid) {
  ConfigComponent<I> c(kind, className, clsid, iid);
  c.PutText(&I::put_Address, in.address, CConnParams::kAddressWidth, "Address");
  c.PutText(&I::put_UserName, in.userName, CConnParams::kUserNameWidth, "UserName");
  c.PutText(&I::put_Password, in.password, CConnParams::kPasswordWidth, "Password");
  c.PutText(&I::put_RemoteDirectory, in.remoteDirectory, CTransportParams::kRemoteDirectoryWidth, "RemoteDirectory");
  if (!c.Configure()) return nullptr;
  auto out = CopyOf(in);
  c.GetText(&I::get_Address, out->address, "Address");
  c.GetText(&I::get_UserName, out->userName, "UserName");
  c.GetText(&I::get_Password, out->password, "Password");
  c.GetText(&I::get_RemoteDirectory, out->remoteDirectory, "RemoteDirectory");
  return out;
}

}  // namespace

std::unique_ptr<CParamRecord> EditParamRecord(int32_t type, const CParamRecord& record, std::string_view kind) {
  // Each case pairs a type number with a record class and an edit function. A new type needs all
  // three to agree, or As throws for each record of that type.
  switch (type) {
    case 1:
    case 11: return EditRas(As<CRasParams>(record, type, kind), type, kind);
    case 3: return EditAppExec(As<CAppExecParams>(record, type, kind), kind);
    case 4: return EditSleep(As<CSleepParams>(record, type, kind), kind);
    case 6: return EditBeep(As<CBeepParams>(record, type, kind), kind);
    case 9: return EditJobRef(As<CJobRefParams>(record, type, kind), kind);
    case 10: return EditLogText(As<CLogTextParams>(record, type, kind), kind);
    case 14:
      return EditTransport<CFTPTransportParams, IvoTransportDlg>(As<CFTPTransportParams>(record, type, kind), kind,
                                                                 "voFTPTransportDlg", CLSID_voFTPTransportDlg,
                                                                 IID_IvoFTPTransportDlg);
    case 15:
      return EditTransport<CFileTransportParams, IvoTransportDlg>(As<CFileTransportParams>(record, type, kind), kind,
                                                                  "voFileTransportDlg", CLSID_voFileTransportDlg,
                                                                  IID_IvoFileTransportDlg);
    // An unknown type throws rather than answering null, which callers would take for a cancelled
    // dialog.
    default:
      throw ComponentError(Status::Error("\"" + std::string(kind) + "\" cannot be configured: configuration type " +
                                             std::to_string(type) + " has no settings dialog",
                                         EINVAL),
                           E_INVALIDARG);
  }
}

}  // namespace kestrum
