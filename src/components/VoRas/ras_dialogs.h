#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/dialog_host/settings_dialog.h"

namespace kestrum {

// What the "Dialup" dialog shows and stores.
struct DialupValues {
  std::string entry;
  std::string username;
  std::string password;
  std::string domain;
  int32_t showDialog = 0;
};

// "Dialup": entry, user name, masked password, domain and whether a dial
// shows its progress. With `entryOnly` every control but the entry is
// disabled (and stored unchanged). OK refuses a value longer than a dial
// can pass whole, with a message, and stays open.
class DialupDialog final : public SettingsDialog {
 public:
  static constexpr int kEntryId = 207, kUsernameId = 203, kPasswordId = 204, kDomainId = 205, kShowDialogId = 206;

  DialupDialog(wxWindow* owner, const DialupValues& values, bool entryOnly);
  const DialupValues& values() const { return values_; }

 private:
  bool Accept() override;

  wxTextCtrl* entry_;
  wxTextCtrl* username_;
  wxTextCtrl* password_;
  wxTextCtrl* domain_;
  wxCheckBox* showDialog_;
  DialupValues values_;
};

// The "Dialing..." window of a dial in progress, shown through the dialog
// host on the UI thread (nothing where no dialog can be shown). Its Cancel
// button closes it and makes cancelFd() readable, which ends the dial. The
// window closes when the object goes, from whatever thread.
class DialProgress final {
 public:
  static constexpr int kEntryTextId = 201;

  explicit DialProgress(const std::string& entry);
  ~DialProgress();
  DialProgress(const DialProgress&) = delete;
  DialProgress& operator=(const DialProgress&) = delete;

  // Readable once Cancel was pressed; -1 when no window is shown.
  int cancelFd() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kestrum
