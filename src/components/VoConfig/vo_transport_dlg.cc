/*
 * Passes the stored mailbox settings through the dialog as one struct and stores them back only
 * after OK.
 */
#include "components/VoConfig/vo_transport_dlg.h"

#include "components/VoConfig/run_dialog.h"

namespace kestrum {

template <class I, const TypeInfo& kInfo>
HRESULT CvoTransportDlg<I, kInfo>::Configure() {
  // Each instantiation has its own kInfo, so comparing addresses tells the FTP class from the file
  // one.
  const bool ftp = &kInfo == &kIvoFTPTransportDlgTypeInfo;
  TransportSettings s{address_.Utf8(), userName_.Utf8(), password_.Utf8(), remoteDirectory_.Utf8()};
  HRESULT hr = RunDialog(*kInfo.iid, ftp ? u"VoConfig.voFTPTransportDlg.1" : u"VoConfig.voFileTransportDlg.1",
                         [&] { return ShowTransportDialog(ftp ? TransportKind::kFtp : TransportKind::kFile, &s); });
  if (hr != S_OK) return hr;
  (void)address_.Put(BString::FromUtf8(s.address).get());
  (void)userName_.Put(BString::FromUtf8(s.userName).get());
  (void)password_.Put(BString::FromUtf8(s.password).get());
  (void)remoteDirectory_.Put(BString::FromUtf8(s.remoteDirectory).get());
  return S_OK;
}

// Configure's body is visible only in here, so a further transport needs its own instantiation
// beside these.
template class CvoTransportDlg<IvoFTPTransportDlg, kIvoFTPTransportDlgTypeInfo>;
template class CvoTransportDlg<IvoFileTransportDlg, kIvoFileTransportDlgTypeInfo>;

}  // namespace kestrum
