#pragma once

#include <cstdint>
#include <string>

#include "components/VoRas/api/ivo_ras_conn.h"
#include "components/VoRas/dial_limits.h"
#include "components/VoRas/pid_fd.h"
#include "components/VoRas/voras_type_library.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/text_property.h"
#include "platform/wake_fd.h"

namespace kestrum {

// The class behind voRasConn: dials a pppd peers entry and hangs its link
// up. Everything a dial needs (its cancel signal, the link it found or
// made) belongs to the object, so dials of different objects never answer
// for each other. No exception leaves a method.
class CvoRasConn : public DispatchImpl<IvoRasConn, kIvoRasConnTypeInfo> {
 public:
  // About 51 seconds, as long as a dial has always been given.
  static constexpr int kDialTimeoutMs = 51000;
  // How long Hangup waits for the link's pppd to end.
  static constexpr int kHangupWaitMs = 1000;
  static constexpr size_t kMaxUserBytes = kMaxDialUserBytes;
  static constexpr size_t kMaxPasswordBytes = kMaxDialPasswordBytes;
  static constexpr size_t kMaxDomainBytes = kMaxDialDomainBytes;

  CvoRasConn() = default;

  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT get_Entry(BSTR* value) override { return entry_.Get(value); }
  HRESULT put_Entry(BSTR value) override { return entry_.Put(value); }
  HRESULT DialError() override;
  HRESULT get_Username(BSTR* value) override { return username_.Get(value); }
  HRESULT put_Username(BSTR value) override { return username_.Put(value); }
  HRESULT get_Password(BSTR* value) override { return password_.Get(value); }
  HRESULT put_Password(BSTR value) override { return password_.Put(value); }
  HRESULT get_Domain(BSTR* value) override { return domain_.Get(value); }
  HRESULT put_Domain(BSTR value) override { return domain_.Put(value); }
  HRESULT IsConnected() override;
  HRESULT Dial() override;
  HRESULT Hangup() override;
  HRESULT get_ForceHangup(int32_t* value) override;
  HRESULT put_ForceHangup(int32_t value) override;
  HRESULT get_ShowDialog(int32_t* value) override;
  HRESULT put_ShowDialog(int32_t value) override;
  HRESULT Configure() override;
  HRESULT get_EntryEditDlg(int32_t* value) override;
  HRESULT put_EntryEditDlg(int32_t value) override;

 private:
  template <class F>
  HRESULT Guarded(F&& body);
  HRESULT DialGuarded();
  HRESULT HangupGuarded();

  TextProperty entry_;
  TextProperty username_;
  TextProperty password_;
  TextProperty domain_;
  int32_t force_hangup_ = 0;
  int32_t show_dialog_ = 0;
  int32_t entry_edit_dlg_ = 0;
  // The link last found by IsConnected or made by Dial.
  PidFd link_;
  // Set by DialError: ends this object's dial in progress.
  WakeFd cancel_;
};

}  // namespace kestrum
