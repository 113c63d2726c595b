#pragma once

#include "platform/com/dispatch_table.h"
#include "platform/com/type_library.h"

namespace kestrum {

// VoFile's type library and the dispatch tables of its interfaces.
extern const TypeLibrary kVoFileTypeLibrary;
extern const TypeInfo kIvoShellFileTypeInfo;
extern const TypeInfo kIvoNetFileTypeInfo;

}  // namespace kestrum
