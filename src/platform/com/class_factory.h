#pragma once

#include "platform/com/unknown.h"

namespace kestrum {

inline constexpr IID IID_IClassFactory = MakeGuid("{00000001-0000-0000-C000-000000000046}");

// The class object of a creatable class: makes its instances.
class IClassFactory : public IUnknown {
 public:
  // A new instance queried for `iid`; with `outer` an aggregated one, which
  // needs `iid` to be IID_IUnknown (else CLASS_E_NOAGGREGATION).
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
  // Non-zero raises, zero lowers the library's lock count, which keeps the
  // library loaded while it is above zero.
  virtual HRESULT LockServer(int lock) = 0;

 protected:
  ~IClassFactory() = default;
};

}  // namespace kestrum
