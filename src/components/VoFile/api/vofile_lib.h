#pragma once

#include "platform/com/guid.h"

namespace kestrum {

// The identities of VoFile's type library and classes. Callers include this
// header (and the interface headers) only: they never link the library.
inline constexpr Guid LIBID_VOFILELib = MakeGuid("{A11F8A66-6E91-11D3-9F48-204C4F4F5020}");
inline constexpr CLSID CLSID_voShellFile = MakeGuid("{15481377-6E9F-11D3-9F48-204C4F4F5020}");
inline constexpr CLSID CLSID_voNetFile = MakeGuid("{9B2E6780-6D03-11D3-916F-0004AC780A2A}");

}  // namespace kestrum
