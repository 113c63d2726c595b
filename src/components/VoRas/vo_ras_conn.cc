#include "components/VoRas/vo_ras_conn.h"

#include <cerrno>
#include <csignal>
#include <new>
#include <vector>

#include "components/VoRas/ppp_dial.h"
#include "components/VoRas/ppp_link.h"
#include "components/VoRas/ppp_settings.h"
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
  // A cancel left over from before this dial does not count. The progress
  // dialog (ShowDialog) has no window to show in yet: the dial goes on
  // without it.
  cancel_.Clear();
  // DialError and the calling job's stop request both cancel the dial.
  std::vector<int> wake{cancel_.fd(), ThreadStopFd()};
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
HRESULT CvoRasConn::Configure() { return S_FALSE; }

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
