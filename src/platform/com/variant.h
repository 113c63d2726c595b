#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

namespace kestrum {

class IUnknown;
class IDispatch;

// The type tag of a VARIANT, with the automation protocol's values. Only the
// types that the components' interfaces use are known here.
using VARTYPE = uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_UI1 = 17;
// Or-ed into the tag: the variant holds a pointer to a value of the type.
inline constexpr VARTYPE VT_BYREF = 0x4000;

// A tagged value as dispatch calls pass arguments and results. By-reference
// variants point at the caller's storage and own nothing; a VT_BSTR variant
// owns its string, a VT_UNKNOWN or VT_DISPATCH one its reference.
struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    int16_t iVal;
    int32_t lVal;
    uint8_t bVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    int16_t* piVal;
    int32_t* plVal;
    uint8_t* pbVal;
    BSTR* pbstrVal;
  };
  VARIANT() : lVal(0) {}
};

// Sets `v` to VT_EMPTY without freeing anything.
void VariantInit(VARIANT* v);
// Frees what `v` owns and sets it to VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// Makes `dest` (cleared first) an owning copy of `src`: strings are copied
// and references added.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

}  // namespace kestrum
