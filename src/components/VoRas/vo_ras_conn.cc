#include "components/VoRas/vo_ras_conn.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <new>
#include <vector>

#include "components/VoRas/ppp_dial.h"
#include "components/VoRas/ppp_link.h"
#include "components/VoRas/ppp_settings.h"
#include "components/VoRas/ras_dialogs.h"
#include "platform/com/thread_stop_slot.h"

namespace kestrum {

template <class F>
HRESULT CvoRasConn::Guarded(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CvoRasConn::DialError() {
  cancel_.Set();
  return S_OK;
}

HRESULT CvoRasConn::IsConnected() {
  return Guarded([&] {
    PidFd found = FindLink(PppSettings::Load(), entry_.Utf8());
    if (!found.valid()) return S_FALSE;
    link_ = std::move(found);
    return S_OK;
  });
}

HRESULT CvoRasConn::Dial() {
  return Guarded([&] { return DialGuarded(); });
}

HRESULT CvoRasConn::DialGuarded() {
  if (IsConnected() == S_OK) return S_OK;
  const std::string entry = entry_.Utf8();
  const std::string user = username_.Utf8();
  const std::string domain = domain_.Utf8();
  DialRequest request{entry, user, password_.Utf8()};
  if (!user.empty() && !domain.empty()) request.user = domain + "\\" + user;
  // Values pppd would cut or misread are refused rather than dialled.
  if (!IsPlainEntryName(entry) || request.user.size() > kMaxUserBytes ||
      request.password.size() > kMaxPasswordBytes || domain.size() > kMaxDomainBytes)
    return E_FAIL;
  // A job that is stopping dials nothing: its dial would only be cancelled.
  if (ThreadStopRequested()) return E_FAIL;
  // A cancel left over from before this dial does not count.
  cancel_.Clear();
  // "Dialing..." where a dialog can be shown; its Cancel ends the dial.
  std::unique_ptr<DialProgress> progress;
  if (show_dialog_ != 0) progress = std::make_unique<DialProgress>(entry);
  // DialError, the progress window's Cancel and the calling job's stop
  // request all cancel the dial.
  std::vector<int> wake{cancel_.fd(), ThreadStopFd()};
  if (progress && progress->cancelFd() >= 0) wake.push_back(progress->cancelFd());
  switch (RunDial(PppSettings::Load(), request, kDialTimeoutMs, wake, &link_)) {
    case DialOutcome::kConnected: return S_OK;
    case DialOutcome::kError: return E_ABORT;
    default: return E_FAIL;
  }
}

HRESULT CvoRasConn::Hangup() {
  return Guarded([&] { return HangupGuarded(); });
}

HRESULT CvoRasConn::HangupGuarded() {
  const bool connected = IsConnected() == S_OK;
  if (!connected && !(force_hangup_ != 0 && link_.valid())) return S_OK;
  int err = link_.Signal(SIGTERM);
  // A link that has ended already needs no hang-up.
  if (err != 0 && err != ESRCH) return E_FAIL;
  link_.WaitEnded(kHangupWaitMs);
  return S_OK;
}

HRESULT CvoRasConn::get_ForceHangup(int32_t* value) {
  if (!value) return E_POINTER;
  *value = force_hangup_;
  return S_OK;
}

HRESULT CvoRasConn::put_ForceHangup(int32_t value) {
  force_hangup_ = value;
  return S_OK;
}

HRESULT CvoRasConn::get_ShowDialog(int32_t* value) {
  if (!value) return E_POINTER;
  *value = show_dialog_;
  return S_OK;
}

HRESULT CvoRasConn::put_ShowDialog(int32_t value) {
  show_dialog_ = value;
  return S_OK;
}

// The settings dialog comes with the console's dialogs; until then nothing
// is edited.
HRESULT CvoRasConn::Configure() {
  return RunSettingsDialog([&](wxWindow* owner) {
    DialupValues shown{entry_.Utf8(), username_.Utf8(), password_.Utf8(), domain_.Utf8(), show_dialog_};
    DialupDialog dialog(owner, shown, entry_edit_dlg_ != 0);
    if (dialog.ShowModal() != wxID_OK) return false;
    const DialupValues& v = dialog.values();
    (void)entry_.Put(BString::FromUtf8(v.entry).get());
    (void)username_.Put(BString::FromUtf8(v.username).get());
    (void)password_.Put(BString::FromUtf8(v.password).get());
    (void)domain_.Put(BString::FromUtf8(v.domain).get());
    show_dialog_ = v.showDialog;
    return true;
  });
}

HRESULT CvoRasConn::get_EntryEditDlg(int32_t* value) {
  if (!value) return E_POINTER;
  *value = entry_edit_dlg_;
  return S_OK;
}

HRESULT CvoRasConn::put_EntryEditDlg(int32_t value) {
  entry_edit_dlg_ = value;
  return S_OK;
}

}  // namespace kestrum
