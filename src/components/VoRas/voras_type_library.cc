/*
 * Ties each automation name and dispatch id to a method of the interface, in a table that
 * CvoRasConn's DispatchImpl base receives through the type info.
 */
#include "components/VoRas/voras_type_library.h"

#include "components/VoRas/api/ivo_ras_conn.h"

namespace kestrum {

const TypeLibrary kVoRasTypeLibrary{LIBID_VORASLib, "VoRas", 1, 0};

namespace {

using I = IvoRasConn;
// Clients may bind by id, so existing ids must stay fixed. In the 0x6002 range a property advances
// the numbering by two and a method by one: Entry is 0x60020000, DialError 0x60020002, Username
// 0x60020003.
const DispatchMember kRasConnMembers[] = {
    DispProperty<&I::get_Entry, &I::put_Entry>(0x60020000, "Entry"),
    DispMethod<&I::DialError>(0x60020002, "DialError"),
    DispProperty<&I::get_Username, &I::put_Username>(0x60020003, "Username"),
    DispProperty<&I::get_Password, &I::put_Password>(0x60020005, "Password"),
    DispProperty<&I::get_Domain, &I::put_Domain>(0x60020007, "Domain"),
    DispMethod<&I::IsConnected>(0x60020009, "IsConnected"),
    DispMethod<&I::Dial>(0x6002000A, "Dial"),
    DispMethod<&I::Hangup>(0x6002000B, "Hangup"),
    DispProperty<&I::get_ForceHangup, &I::put_ForceHangup>(0x6002000C, "ForceHangup"),
    DispProperty<&I::get_ShowDialog, &I::put_ShowDialog>(0x6002000E, "ShowDialog"),
    DispMethod<&I::Configure>(1, "Configure"),
    DispProperty<&I::get_EntryEditDlg, &I::put_EntryEditDlg>(2, "EntryEditDlg"),
};

}  // namespace

// The header's extern declaration gives this const object the external linkage that other sources
// need.
const TypeInfo kIvoRasConnTypeInfo{"IvoRasConn", &IID_IvoRasConn, &kVoRasTypeLibrary,
                                   kRasConnMembers};

}  // namespace kestrum
