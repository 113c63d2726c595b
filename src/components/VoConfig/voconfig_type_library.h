#pragma once

#include "platform/com/dispatch_table.h"
#include "platform/com/type_library.h"

namespace kestrum {

// VoConfig's type library and the dispatch tables of its interfaces.
extern const TypeLibrary kVoConfigTypeLibrary;
extern const TypeInfo kIvoJobNumberDlgTypeInfo;
extern const TypeInfo kIvoLogTextDlgTypeInfo;
extern const TypeInfo kIvoFTPTransportDlgTypeInfo;
extern const TypeInfo kIvoFileTransportDlgTypeInfo;

}  // namespace kestrum
