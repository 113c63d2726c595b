/*
 * Describes the beep and wave sound interfaces to late-bound callers. Each table maps ids and
 * names to interface methods, and a TypeInfo joins the table to its IID and the common type
 * library.
 */
#include "components/VoSound/vosound_type_library.h"

#include "components/VoSound/api/ivo_beep.h"
#include "components/VoSound/api/ivo_wave_sound.h"

namespace kestrum {

const TypeLibrary kVoSoundTypeLibrary{LIBID_VOSOUNDLib, "VoSound", 1, 0};

namespace {

using B = IvoBeep;
// Ids count within one interface, so the same number means different members in the two tables.
// Changing one breaks callers that hold the number.
const DispatchMember kBeepMembers[] = {
    DispProperty<&B::get_Frequency, &B::put_Frequency>(1, "Frequency"),
    DispProperty<&B::get_Duration, &B::put_Duration>(2, "Duration"),
    DispMethod<&B::Execute>(3, "Execute"),
    DispMethod<&B::Configure>(4, "Configure"),
};

using W = IvoWaveSound;
const DispatchMember kWaveSoundMembers[] = {
    DispProperty<&W::get_Sound, &W::put_Sound>(1, "Sound"),
    DispProperty<&W::get_IsFile, &W::put_IsFile>(2, "IsFile"),
    DispMethod<&W::Execute>(3, "Execute"),
    DispMethod<&W::Configure>(4, "Configure"),
};

}  // namespace

const TypeInfo kIvoBeepTypeInfo{"IvoBeep", &IID_IvoBeep, &kVoSoundTypeLibrary, kBeepMembers};
const TypeInfo kIvoWaveSoundTypeInfo{"IvoWaveSound", &IID_IvoWaveSound, &kVoSoundTypeLibrary, kWaveSoundMembers};

}  // namespace kestrum
