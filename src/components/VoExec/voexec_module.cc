// VoExec's module: its classes in registration order.
#include "components/VoExec/api/voexec_lib.h"
#include "components/VoExec/vo_app_exec.h"
#include "components/VoExec/vo_sleep.h"
#include "components/VoExec/voexec_type_library.h"
#include "platform/com/com_module.h"
#include "platform/com/com_object.h"

namespace kestrum {
namespace {

const ClassEntry kVoExecClasses[] = {
    {&CLSID_voAppExec, "voAppExec", &CreateComInstance<CvoAppExec>},  // "VoExec.voAppExec.1" / "VoExec.voAppExec"
    {&CLSID_voSleep, "voSleep", &CreateComInstance<CvoSleep>},        // "VoExec.voSleep.1" / "VoExec.voSleep"
};

ComModule voexec_module("VoExec", kVoExecTypeLibrary, kVoExecClasses);

}  // namespace
}  // namespace kestrum
