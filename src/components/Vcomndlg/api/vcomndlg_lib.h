#pragma once

#include "platform/com/guid.h"

namespace kestrum {

// The identities of Vcomndlg's type library and classes. Callers include
// this header (and the interface headers) only: they never link the library.
inline constexpr Guid LIBID_VCOMNDLGLib = MakeGuid("{3EDBD98F-50CF-11D3-9158-0004AC780A2A}");
inline constexpr CLSID CLSID_voFileDialog = MakeGuid("{750707E9-739E-11D3-9F50-204C4F4F5020}");
inline constexpr CLSID CLSID_voLogin = MakeGuid("{3EDBD99C-50CF-11D3-9158-0004AC780A2A}");
inline constexpr CLSID CLSID_voWait = MakeGuid("{FEB71BE0-51B0-11D3-9159-0004AC780A2A}");

}  // namespace kestrum
