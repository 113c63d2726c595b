#pragma once

#include <string>

namespace kestrum::test {

// Registers the component library file `path` into the current registry
// store (KESTRUM_REGISTRY) by its own DllRegisterServer, as an installation
// does; answers "" on success, else why it failed. Tests register the
// library of their own build, so that a sanitizer build loads its own.
std::string RegisterComponentLibrary(const std::string& path);

}  // namespace kestrum::test
