#pragma once

#include "platform/com/dispatch_table.h"
#include "platform/com/type_library.h"

namespace kestrum {

// VoSock's type library and the dispatch tables of its interfaces.
extern const TypeLibrary kVoSockTypeLibrary;
extern const TypeInfo kIvoFTPClientTypeInfo;
extern const TypeInfo kIvoCacheTypeInfo;
extern const TypeInfo kIvoFTPShellFileTypeInfo;

}  // namespace kestrum
