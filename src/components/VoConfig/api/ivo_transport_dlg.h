#pragma once

#include "components/VoConfig/api/voconfig_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoFTPTransportDlg = MakeGuid("{174F9A06-9C4C-11D3-A3D9-0004AC9B6CD1}");
inline constexpr IID IID_IvoFileTransportDlg = MakeGuid("{174F9A09-9C4C-11D3-A3D9-0004AC9B6CD1}");

// The settings of a transport's mailbox: where it is and how to log in.
// The FTP and file transports' dialogs share this member order, which is
// fixed: callers reach the members by their place.
class IvoTransportDlg : public IDispatch {
 public:
  // The modal settings dialog: S_OK when closed with OK, S_FALSE when
  // cancelled or when no dialog can be shown.
  virtual HRESULT Configure() = 0;
  virtual HRESULT get_UserName(BSTR* value) = 0;
  virtual HRESULT put_UserName(BSTR value) = 0;
  virtual HRESULT get_Password(BSTR* value) = 0;
  virtual HRESULT put_Password(BSTR value) = 0;
  // FTP: the server's host name or address, a port may follow a colon;
  // file transport: the mailbox share or path.
  virtual HRESULT get_Address(BSTR* value) = 0;
  virtual HRESULT put_Address(BSTR value) = 0;
  // The mailbox directory below the address.
  virtual HRESULT get_RemoteDirectory(BSTR* value) = 0;
  virtual HRESULT put_RemoteDirectory(BSTR value) = 0;

 protected:
  ~IvoTransportDlg() = default;
};

// The FTP transport's settings dialog.
class IvoFTPTransportDlg : public IvoTransportDlg {
 protected:
  ~IvoFTPTransportDlg() = default;
};

// The file transport's settings dialog.
class IvoFileTransportDlg : public IvoTransportDlg {
 protected:
  ~IvoFileTransportDlg() = default;
};

// The longest texts, in UTF-8 bytes, that the dialogs accept: what the
// action's stored fields hold.
inline constexpr int kTransportUserNameMaxBytes = 29;
inline constexpr int kTransportPasswordMaxBytes = 29;
inline constexpr int kTransportAddressMaxBytes = 254;
inline constexpr int kTransportRemoteDirectoryMaxBytes = 127;

}  // namespace kestrum
