#pragma once

#include "platform/com/guid.h"

namespace kestrum {

// The identities of VoSock's type library and classes. Callers include this
// header (and the interface headers) only: they never link the library.
inline constexpr Guid LIBID_VOSOCKLib = MakeGuid("{C9F034A3-5120-11D3-9F10-204C4F4F5020}");
inline constexpr CLSID CLSID_voFTPClient = MakeGuid("{C9F034B0-5120-11D3-9F10-204C4F4F5020}");
inline constexpr CLSID CLSID_voCache = MakeGuid("{C7A32408-531A-11D3-9F15-204C4F4F5020}");
inline constexpr CLSID CLSID_voFTPShellFile = MakeGuid("{2809A614-71DB-11D3-9179-0004AC780A2A}");

}  // namespace kestrum
