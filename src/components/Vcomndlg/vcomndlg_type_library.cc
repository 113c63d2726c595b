/*
 * Describes the three dialog interfaces for calls made through IDispatch. Each member table binds
 * a number and a name to interface methods, and the type infos at the end join a table to its
 * interface id and to the common type library.
 */
#include "components/Vcomndlg/vcomndlg_type_library.h"

#include "components/Vcomndlg/api/ivo_file_dialog.h"
#include "components/Vcomndlg/api/ivo_login.h"
#include "components/Vcomndlg/api/ivo_wait.h"

namespace kestrum {

const TypeLibrary kVcomndlgTypeLibrary{LIBID_VCOMNDLGLib, "Vcomndlg", 1, 0};

namespace {

using L = IvoLogin;
// Callers may hold on to these numbers instead of the names, so existing members should keep
// theirs and a new member should take an unused one.
const DispatchMember kLoginMembers[] = {
    DispProperty<&L::get_Username, &L::put_Username>(1, "Username"),
    DispProperty<&L::get_Password, &L::put_Password>(2, "Password"),
    DispProperty<&L::get_Database, &L::put_Database>(3, "Database"),
    DispMethod<&L::Login>(4, "Login"),
    DispProperty<&L::get_Valid, &L::put_Valid>(5, "Valid"),
};

using W = IvoWait;
const DispatchMember kWaitMembers[] = {
    DispMethod<&W::Show>(1, "Show"),
    DispProperty<&W::get_Message, &W::put_Message>(2, "Message"),
    DispMethod<&W::Hide>(3, "Hide"),
};

using F = IvoFileDialog;
// File, FilePath and FileName are read-only because the interface has no put method for them; Show
// sets them.
const DispatchMember kFileDialogMembers[] = {
    DispMethod<&F::Show>(1, "Show"),
    DispProperty<&F::get_InitialDirectory, &F::put_InitialDirectory>(2, "InitialDirectory"),
    DispProperty<&F::get_Title, &F::put_Title>(3, "Title"),
    DispReadOnlyProperty<&F::get_File>(4, "File"),
    DispProperty<&F::get_Filter, &F::put_Filter>(5, "Filter"),
    DispReadOnlyProperty<&F::get_FilePath>(6, "FilePath"),
    DispReadOnlyProperty<&F::get_FileName>(7, "FileName"),
};

}  // namespace

const TypeInfo kIvoLoginTypeInfo{"IvoLogin", &IID_IvoLogin, &kVcomndlgTypeLibrary, kLoginMembers};
const TypeInfo kIvoWaitTypeInfo{"IvoWait", &IID_IvoWait, &kVcomndlgTypeLibrary, kWaitMembers};
const TypeInfo kIvoFileDialogTypeInfo{"IvoFileDialog", &IID_IvoFileDialog, &kVcomndlgTypeLibrary,
                                      kFileDialogMembers};

}  // namespace kestrum
