/*
 * Describes VoFile's two interfaces as data for calls by name or number. Each member table ties
 * dispatch ids and names to interface methods, and each TypeInfo joins one table with its IID and
 * the library; CvoShellFile and CvoNetFile pass these to DispatchImpl.
 */
#include "components/VoFile/vofile_type_library.h"

#include "components/VoFile/api/ivo_net_file.h"
#include "components/VoFile/api/ivo_shell_file.h"

namespace kestrum {

// A const at namespace scope is private to its file unless declared extern first, so the header
// with that declaration must stay included.
const TypeLibrary kVoFileTypeLibrary{LIBID_VOFILELib, "VoFile", 1, 0};

namespace {

using S = IvoShellFile;
// Callers may have stored these ids, so existing members keep theirs and a new one takes an unused
// number.
const DispatchMember kShellFileMembers[] = {
    DispMethod<&S::Execute>(1, "Execute"),
    DispProperty<&S::get_Function, &S::put_Function>(2, "Function"),
    DispProperty<&S::get_From, &S::put_From>(3, "From"),
    DispProperty<&S::get_To, &S::put_To>(4, "To"),
    DispProperty<&S::get_ShowDialog, &S::put_ShowDialog>(5, "ShowDialog"),
    DispProperty<&S::get_FilesOnly, &S::put_FilesOnly>(6, "FilesOnly"),
    DispProperty<&S::get_CreateDestDirectories, &S::put_CreateDestDirectories>(
        7, "CreateDestDirectories"),
    DispMethod<&S::Configure>(8, "Configure"),
};

using N = IvoNetFile;
const DispatchMember kNetFileMembers[] = {
    DispMethod<&N::MapDrive>(1, "MapDrive"),
    DispProperty<&N::get_Username, &N::put_Username>(2, "Username"),
    DispProperty<&N::get_Password, &N::put_Password>(3, "Password"),
    DispMethod<&N::UnmapDrive>(4, "UnmapDrive"),
};

}  // namespace

const TypeInfo kIvoShellFileTypeInfo{"IvoShellFile", &IID_IvoShellFile, &kVoFileTypeLibrary,
                                     kShellFileMembers};
const TypeInfo kIvoNetFileTypeInfo{"IvoNetFile", &IID_IvoNetFile, &kVoFileTypeLibrary,
                                   kNetFileMembers};

}  // namespace kestrum
