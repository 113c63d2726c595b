/*
 * Describes VoExec's two interfaces as data: the member tables map numbers and names to interface
 * methods, and the TypeInfo objects at the end tie each table to its IID and the common type
 * library.
 */
#include "components/VoExec/voexec_type_library.h"

#include "components/VoExec/api/ivo_app_exec.h"
#include "components/VoExec/api/ivo_sleep.h"

namespace kestrum {

const TypeLibrary kVoExecTypeLibrary{LIBID_VOEXECLib, "VoExec", 1, 0};

namespace {

using E = IvoAppExec;
// Numbers follow the declaration order in IvoAppExec, a get and put pair sharing one.
const DispatchMember kAppExecMembers[] = {
    DispProperty<&E::get_AppName, &E::put_AppName>(1, "AppName"),
    DispMethod<&E::Execute>(2, "Execute"),
    DispProperty<&E::get_CmdLine, &E::put_CmdLine>(3, "CmdLine"),
    DispProperty<&E::get_CurrDir, &E::put_CurrDir>(4, "CurrDir"),
    DispProperty<&E::get_Timeout, &E::put_Timeout>(5, "Timeout"),
    DispMethod<&E::Configure>(6, "Configure"),
};

using S = IvoSleep;
const DispatchMember kSleepMembers[] = {
    DispProperty<&S::get_Timeout, &S::put_Timeout>(1, "Timeout"),
    DispMethod<&S::Sleep>(2, "Sleep"),
    DispMethod<&S::Configure>(3, "Configure"),
};

}  // namespace

const TypeInfo kIvoAppExecTypeInfo{"IvoAppExec", &IID_IvoAppExec, &kVoExecTypeLibrary, kAppExecMembers};
const TypeInfo kIvoSleepTypeInfo{"IvoSleep", &IID_IvoSleep, &kVoExecTypeLibrary, kSleepMembers};

}  // namespace kestrum
