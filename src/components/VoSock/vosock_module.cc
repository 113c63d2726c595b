// VoSock's module: its classes in registration order. The four exported
// entry points come from the shared component entry points.
#include "components/VoSock/api/vosock_lib.h"
#include "components/VoSock/vo_cache.h"
#include "components/VoSock/vo_ftp_client.h"
#include "components/VoSock/vo_ftp_shell_file.h"
#include "components/VoSock/vosock_type_library.h"
#include "platform/com/com_module.h"
#include "platform/com/com_object.h"

namespace kestrum {
namespace {

const ClassEntry kVoSockClasses[] = {
    {&CLSID_voFTPClient, "voFTPClient", &CreateComInstance<CvoFTPClient>},
    {&CLSID_voCache, "voCache", &CreateComInstance<CvoCache>},
    {&CLSID_voFTPShellFile, "voFTPShellFile", &CreateComInstance<CvoFTPShellFile>},
};

ComModule vosock_module("VoSock", kVoSockTypeLibrary, kVoSockClasses);

}  // namespace
}  // namespace kestrum
