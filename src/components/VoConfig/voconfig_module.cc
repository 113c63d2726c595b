// VoConfig's module: its classes in registration order.
#include "components/VoConfig/api/voconfig_lib.h"
#include "components/VoConfig/vo_job_number_dlg.h"
#include "components/VoConfig/vo_log_text_dlg.h"
#include "components/VoConfig/vo_transport_dlg.h"
#include "components/VoConfig/voconfig_type_library.h"
#include "platform/com/com_module.h"
#include "platform/com/com_object.h"

namespace kestrum {
namespace {

// Each row ties a CLSID to a class name and a CreateComInstance instantiation, so all three must
// change together when a class is swapped.
const ClassEntry kVoConfigClasses[] = {
    {&CLSID_voJobNumberDlg, "voJobNumberDlg", &CreateComInstance<CvoJobNumberDlg>},
    {&CLSID_voLogTextDlg, "voLogTextDlg", &CreateComInstance<CvoLogTextDlg>},
    {&CLSID_voFTPTransportDlg, "voFTPTransportDlg", &CreateComInstance<CvoFTPTransportDlg>},
    {&CLSID_voFileTransportDlg, "voFileTransportDlg", &CreateComInstance<CvoFileTransportDlg>},
};

// Must stay below the table: objects in one source file are initialised from top to bottom.
ComModule voconfig_module("VoConfig", kVoConfigTypeLibrary, kVoConfigClasses);

}  // namespace
}  // namespace kestrum
