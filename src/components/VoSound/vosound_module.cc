// VoSound's module: its classes in registration order.
#include "components/VoSound/api/vosound_lib.h"
#include "components/VoSound/vo_beep.h"
#include "components/VoSound/vo_wave_sound.h"
#include "components/VoSound/vosound_type_library.h"
#include "platform/com/com_module.h"
#include "platform/com/com_object.h"

namespace kestrum {
namespace {

// Each entry ties a class id and a name to the function that creates the object, so a new class
// needs a row here to be creatable through the module.
const ClassEntry kVoSoundClasses[] = {
    {&CLSID_voBeep, "voBeep", &CreateComInstance<CvoBeep>},                 // "VoSound.voBeep.1"
    {&CLSID_voWaveSound, "voWaveSound", &CreateComInstance<CvoWaveSound>},  // "VoSound.voWaveSound.1"
};

// Receives the same type library object that the interfaces' TypeInfos point to.
ComModule vosound_module("VoSound", kVoSoundTypeLibrary, kVoSoundClasses);

}  // namespace
}  // namespace kestrum
