/*
 * Keeps a transport's address, login and directory as text properties and hands them to a dialog
 * through Configure. Both transports share all of the code; the two classes at the end only fix
 * the interface and its type information, from which Configure tells the kind. Edits in an open
 * dialog show in the getters only after OK.
 */
#pragma once

#include "components/VoConfig/api/ivo_transport_dlg.h"
#include "components/VoConfig/settings_dialogs.h"
#include "components/VoConfig/voconfig_type_library.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/text_property.h"

namespace kestrum {

// A transport's mailbox settings and their dialog; I and kInfo make it the
// FTP or the file transport's class.
template <class I, const TypeInfo& kInfo>
class CvoTransportDlg : public DispatchImpl<I, kInfo> {
 public:
  // The base depends on the template's parameters, so its member is found only through this.
  void* FindInterface(const IID& iid) { return this->FindDualInterface(iid); }

  HRESULT Configure() override;
  HRESULT get_UserName(BSTR* value) override { return userName_.Get(value); }
  HRESULT put_UserName(BSTR value) override { return userName_.Put(value); }
  HRESULT get_Password(BSTR* value) override { return password_.Get(value); }
  HRESULT put_Password(BSTR value) override { return password_.Put(value); }
  HRESULT get_Address(BSTR* value) override { return address_.Get(value); }
  HRESULT put_Address(BSTR value) override { return address_.Put(value); }
  HRESULT get_RemoteDirectory(BSTR* value) override { return remoteDirectory_.Get(value); }
  HRESULT put_RemoteDirectory(BSTR value) override { return remoteDirectory_.Put(value); }

 private:
  TextProperty userName_;
  TextProperty password_;
  TextProperty address_;
  TextProperty remoteDirectory_;
};

// The class behind voFTPTransportDlg.
class CvoFTPTransportDlg : public CvoTransportDlg<IvoFTPTransportDlg, kIvoFTPTransportDlgTypeInfo> {};
// The class behind voFileTransportDlg.
class CvoFileTransportDlg : public CvoTransportDlg<IvoFileTransportDlg, kIvoFileTransportDlgTypeInfo> {};

}  // namespace kestrum
