#pragma once

#include "platform/com/guid.h"

namespace kestrum {

// The identities of VoSound's type library and classes. Callers include
// this header (and the interface headers) only: they never link the library.
inline constexpr Guid LIBID_VOSOUNDLib = MakeGuid("{296A9473-7283-11D3-9179-0004AC780A2A}");
inline constexpr CLSID CLSID_voBeep = MakeGuid("{296A9480-7283-11D3-9179-0004AC780A2A}");
inline constexpr CLSID CLSID_voWaveSound = MakeGuid("{296A9483-7283-11D3-9179-0004AC780A2A}");

}  // namespace kestrum
