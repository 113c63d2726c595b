#pragma once

#include "platform/com/dispatch_table.h"
#include "platform/com/type_library.h"

namespace kestrum {

// VoExec's type library and the dispatch tables of its interfaces.
extern const TypeLibrary kVoExecTypeLibrary;
extern const TypeInfo kIvoAppExecTypeInfo;
extern const TypeInfo kIvoSleepTypeInfo;

}  // namespace kestrum
