#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace kestrum {

inline constexpr IID IID_IUnknown = MakeGuid("{00000000-0000-0000-C000-000000000046}");

// The root of every component interface: identity and reference counting.
// An object lives while it holds references and is never deleted through
// an interface pointer, only by its own last Release.
class IUnknown {
 public:
  // Stores in *object the object's interface `iid` with a reference added,
  // or null with E_NOINTERFACE.
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  // Adds a reference; answers the new count (for diagnostics only).
  virtual uint32_t AddRef() = 0;
  // Drops a reference; the last one destroys the object. Answers the new count.
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

}  // namespace kestrum
