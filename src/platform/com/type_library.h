#pragma once

#include <cstdint>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace kestrum {

// The type library a component library carries: its identifier, version
// and the library word from which its help string is made. The dispatch
// tables of the library's interfaces are its content.
struct TypeLibrary {
  Guid libid;
  // "VoSock": the help string is "VoSock 1.0 Type Library".
  const char* word;
  uint16_t major = 1;
  uint16_t minor = 0;

  std::string HelpString() const;
  // "1.0", the version key of the registration.
  std::string Version() const;
};

// Makes sure `library` is registered before its type information serves a
// dispatch call; TYPE_E_LIBNOTREGISTERED when it is not. Once found, the
// answer is kept for the life of the library that asks.
HRESULT LoadTypeLibrary(const TypeLibrary& library);

// Writes the registration of `library` carried in the library file `path`
// (help folder: the file's folder) into the class root.
HRESULT RegisterTypeLibrary(const TypeLibrary& library, const std::string& path);
// Removes the registration of `library` (and its identifier's key once no
// other version is left).
HRESULT UnregisterTypeLibrary(const TypeLibrary& library);

}  // namespace kestrum
