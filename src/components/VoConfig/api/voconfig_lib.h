#pragma once

#include "platform/com/guid.h"

namespace kestrum {

// The identities of VoConfig's type library and classes: the settings
// dialogs of the action kinds that have no component of their own. Callers
// include this header (and the interface headers) only: they never link
// the library.
inline constexpr Guid LIBID_VOCONFIGLib = MakeGuid("{0ADD4FC5-6A43-4619-B208-E2194DA589A6}");
inline constexpr CLSID CLSID_voJobNumberDlg = MakeGuid("{88663B55-79C0-11D3-988D-204C4F4F5020}");
inline constexpr CLSID CLSID_voLogTextDlg = MakeGuid("{88663B5B-79C0-11D3-988D-204C4F4F5020}");
inline constexpr CLSID CLSID_voFTPTransportDlg = MakeGuid("{174F9A07-9C4C-11D3-A3D9-0004AC9B6CD1}");
inline constexpr CLSID CLSID_voFileTransportDlg = MakeGuid("{174F9A0A-9C4C-11D3-A3D9-0004AC9B6CD1}");

}  // namespace kestrum
