#pragma once

#include "platform/com/dispatch_table.h"
#include "platform/com/type_library.h"

namespace kestrum {

// VoRas's type library and the dispatch table of its interface.
extern const TypeLibrary kVoRasTypeLibrary;
extern const TypeInfo kIvoRasConnTypeInfo;

}  // namespace kestrum
