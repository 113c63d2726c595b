// VoFile's module: its classes in registration order. The four exported
// entry points come from the shared component entry points.
#include "components/VoFile/api/vofile_lib.h"
#include "components/VoFile/vo_net_file.h"
#include "components/VoFile/vo_shell_file.h"
#include "components/VoFile/vofile_type_library.h"
#include "platform/com/com_module.h"
#include "platform/com/com_object.h"

namespace kestrum {
namespace {

const ClassEntry kVoFileClasses[] = {
    {&CLSID_voShellFile, "voShellFile", &CreateComInstance<CvoShellFile>},
    {&CLSID_voNetFile, "voNetFile", &CreateComInstance<CvoNetFile>},
};

ComModule vofile_module("VoFile", kVoFileTypeLibrary, kVoFileClasses);

}  // namespace
}  // namespace kestrum
