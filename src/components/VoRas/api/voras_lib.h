#pragma once

#include "platform/com/guid.h"

namespace kestrum {

// The identities of VoRas's type library and class. Callers include this
// header (and the interface header) only: they never link the library.
inline constexpr Guid LIBID_VORASLib = MakeGuid("{D52547F3-4CC3-11D3-9F06-204C4F4F5020}");
inline constexpr CLSID CLSID_voRasConn = MakeGuid("{9E41B304-6705-11D3-9F3B-204C4F4F5020}");

}  // namespace kestrum
