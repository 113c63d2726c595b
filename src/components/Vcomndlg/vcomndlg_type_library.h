#pragma once

#include "platform/com/dispatch_table.h"
#include "platform/com/type_library.h"

namespace kestrum {

// Vcomndlg's type library and the dispatch tables of its interfaces.
extern const TypeLibrary kVcomndlgTypeLibrary;
extern const TypeInfo kIvoLoginTypeInfo;
extern const TypeInfo kIvoWaitTypeInfo;
extern const TypeInfo kIvoFileDialogTypeInfo;

}  // namespace kestrum
