/*
 * Keeps one optional string and copies it both on the way in and on the way out.
 */
#include "platform/com/text_property.h"

namespace kestrum {

HRESULT TextProperty::Get(BSTR* out) const {
  if (!out) return E_POINTER;
  *out = value_.get() ? SysAllocStringLen(value_.get(), value_.size())
                      : SysAllocStringLen(nullptr, 0);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT TextProperty::Put(BSTR value) {
  if (!value) {
    value_.Reset();
    return S_OK;
  }
  uint32_t n = 0;
  for (uint32_t len = SysStringLen(value); n < len && value[n] != u'\0';) ++n;
  // Copied before the old value is given up, so a failed allocation leaves the property unchanged.
  BSTR copy = SysAllocStringLen(value, n);
  if (!copy) return E_OUTOFMEMORY;
  value_.Reset(copy);
  return S_OK;
}

}  // namespace kestrum
