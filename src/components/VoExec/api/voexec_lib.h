#pragma once

#include "platform/com/guid.h"

namespace kestrum {

// The identities of VoExec's type library and classes. Callers include this
// header (and the interface headers) only: they never link the library.
inline constexpr Guid LIBID_VOEXECLib = MakeGuid("{9E41B2F5-6705-11D3-9F3B-204C4F4F5020}");
inline constexpr CLSID CLSID_voAppExec = MakeGuid("{9E41B302-6705-11D3-9F3B-204C4F4F5020}");
inline constexpr CLSID CLSID_voSleep = MakeGuid("{4048C994-6C96-11D3-9F44-204C4F4F5020}");

}  // namespace kestrum
