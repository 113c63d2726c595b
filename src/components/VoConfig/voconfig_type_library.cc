/*
 * Describes VoConfig's dialog interfaces as data. Each member table binds a number and a name to
 * interface method pointers, and each TypeInfo joins such a table to an interface name, an IID and
 * the shared library entry.
 */
#include "components/VoConfig/voconfig_type_library.h"

#include "components/VoConfig/api/ivo_job_number_dlg.h"
#include "components/VoConfig/api/ivo_log_text_dlg.h"
#include "components/VoConfig/api/ivo_transport_dlg.h"

namespace kestrum {

// A const at namespace scope is local to its file by default; the extern declaration in the
// included header makes this one linkable elsewhere.
const TypeLibrary kVoConfigTypeLibrary{LIBID_VOCONFIGLib, "VoConfig", 1, 0};

namespace {

using J = IvoJobNumberDlg;
const DispatchMember kJobNumberMembers[] = {
    DispProperty<&J::get_JobId, &J::put_JobId>(1, "JobId"),
    DispMethod<&J::Configure>(2, "Configure"),
};

using L = IvoLogTextDlg;
const DispatchMember kLogTextMembers[] = {
    DispMethod<&L::Configure>(1, "Configure"),
    DispProperty<&L::get_Text, &L::put_Text>(2, "Text"),
};

using T = IvoTransportDlg;
// Both the FTP and the file TypeInfo below use this table, so renumbering a member here changes
// both interfaces.
const DispatchMember kTransportMembers[] = {
    DispMethod<&T::Configure>(1, "Configure"),
    DispProperty<&T::get_UserName, &T::put_UserName>(2, "UserName"),
    DispProperty<&T::get_Password, &T::put_Password>(3, "Password"),
    DispProperty<&T::get_Address, &T::put_Address>(4, "Address"),
    DispProperty<&T::get_RemoteDirectory, &T::put_RemoteDirectory>(5, "RemoteDirectory"),
};

}  // namespace

const TypeInfo kIvoJobNumberDlgTypeInfo{"IvoJobNumberDlg", &IID_IvoJobNumberDlg, &kVoConfigTypeLibrary,
                                        kJobNumberMembers};
const TypeInfo kIvoLogTextDlgTypeInfo{"IvoLogTextDlg", &IID_IvoLogTextDlg, &kVoConfigTypeLibrary, kLogTextMembers};
const TypeInfo kIvoFTPTransportDlgTypeInfo{"IvoFTPTransportDlg", &IID_IvoFTPTransportDlg, &kVoConfigTypeLibrary,
                                           kTransportMembers};
const TypeInfo kIvoFileTransportDlgTypeInfo{"IvoFileTransportDlg", &IID_IvoFileTransportDlg, &kVoConfigTypeLibrary,
                                            kTransportMembers};

}  // namespace kestrum
