#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

namespace kestrum {

struct TypeInfo;
// Arguments and results travel as variants (platform/com/variant.h), which
// in turn may hold an IDispatch: only pointers to them appear here.
struct VARIANT;

inline constexpr IID IID_IDispatch = MakeGuid("{00020400-0000-0000-C000-000000000046}");

// A member's dispatch identifier.
using DISPID = int32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;
// The name of the value argument of a property put.
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

// What an Invoke asks of the member (may be or-ed).
inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;

// The arguments of an Invoke, the last argument first, as the protocol
// orders them; named arguments come first in `rgvarg`.
struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  uint32_t cArgs = 0;
  uint32_t cNamedArgs = 0;
};

// What a member that failed reported: its result code and, when it set
// error information, the source and description. The caller frees the texts.
struct EXCEPINFO {
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  HRESULT scode = S_OK;
};

// Late-bound calls by member name, for callers that have no compiled
// interface declaration.
class IDispatch : public IUnknown {
 public:
  // 1 when the object offers type information, else 0.
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  // The type information of the object's interface (index 0); it is static
  // and never freed.
  virtual HRESULT GetTypeInfo(uint32_t index, const TypeInfo** info) = 0;
  // The dispatch ids of `count` names (the member first), compared without
  // regard to ASCII case; DISP_E_UNKNOWNNAME when any is unknown.
  virtual HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, DISPID* ids) = 0;
  // Calls member `member` as `flags` says with `params`. A member that
  // fails answers DISP_E_EXCEPTION with its code and error text in
  // `excep_info`; `arg_err` receives the index of an argument of the wrong type.
  virtual HRESULT Invoke(DISPID member, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep_info, uint32_t* arg_err) = 0;

 protected:
  ~IDispatch() = default;
};

}  // namespace kestrum
