// Vcomndlg's module: its classes in registration order.
#include "components/Vcomndlg/api/vcomndlg_lib.h"
#include "components/Vcomndlg/vcomndlg_type_library.h"
#include "components/Vcomndlg/vo_file_dialog.h"
#include "components/Vcomndlg/vo_login.h"
#include "components/Vcomndlg/vo_wait.h"
#include "platform/com/com_module.h"
#include "platform/com/com_object.h"

namespace kestrum {
namespace {

// Each row ties a class id to its name and to the function that creates an instance, so a class
// without a row here is not passed to the module.
const ClassEntry kVcomndlgClasses[] = {
    {&CLSID_voFileDialog, "voFileDialog", &CreateComInstance<CvoFileDialog>},  // "Vcomndlg.voFileDialog.1"
    {&CLSID_voLogin, "voLogin", &CreateComInstance<CvoLogin>},                 // "Vcomndlg.voLogin.1"
    {&CLSID_voWait, "voWait", &CreateComInstance<CvoWait>},                    // "Vcomndlg.voWait.1"
};

// A namespace-scope object, constructed during static initialization; it stands below the class
// table it is given.
ComModule vcomndlg_module("Vcomndlg", kVcomndlgTypeLibrary, kVcomndlgClasses);

}  // namespace
}  // namespace kestrum
