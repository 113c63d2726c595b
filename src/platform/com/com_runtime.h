#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace kestrum {

// Where CoCreateInstance may run a class; only in-process servers exist here.
inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr uint32_t CLSCTX_SERVER = 0x15;

// Prepares the calling thread to create components: S_OK the first time,
// S_FALSE when already prepared. Each call is matched by CoUninitialize.
HRESULT CoInitialize(void* reserved = nullptr);
// Undoes one CoInitialize; the last one also drops the thread's error
// information.
void CoUninitialize();

// The class identifier registered for `progid` (versioned or not) in
// HKEY_CLASSES_ROOT; CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(const char16_t* progid, CLSID* clsid);

// Creates an object of the registered class `clsid` from the library file
// of its InprocServer32 key, queried for `iid`; with `outer` an aggregated
// object (then `iid` must be IID_IUnknown). The thread must have called
// CoInitialize (else CO_E_NOTINITIALIZED); REGDB_E_CLASSNOTREG when the
// class has no in-process server registered. Failures carry error
// information saying what is missing.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object);

// Unloads the component libraries that answer that they can be unloaded.
void CoFreeUnusedLibraries();

}  // namespace kestrum
