#pragma once

#include "platform/com/dispatch_table.h"
#include "platform/com/type_library.h"

namespace kestrum {

// VoSound's type library and the dispatch tables of its interfaces.
extern const TypeLibrary kVoSoundTypeLibrary;
extern const TypeInfo kIvoBeepTypeInfo;
extern const TypeInfo kIvoWaveSoundTypeInfo;

}  // namespace kestrum
