// VoRas's module: its class in registration order. The four exported entry
// points come from the shared component entry points.
#include "components/VoRas/api/voras_lib.h"
#include "components/VoRas/vo_ras_conn.h"
#include "components/VoRas/voras_type_library.h"
#include "platform/com/com_module.h"
#include "platform/com/com_object.h"

namespace kestrum {
namespace {

const ClassEntry kVoRasClasses[] = {
    {&CLSID_voRasConn, "voRasConn", &CreateComInstance<CvoRasConn>},
};

ComModule voras_module("VoRas", kVoRasTypeLibrary, kVoRasClasses);

}  // namespace
}  // namespace kestrum
