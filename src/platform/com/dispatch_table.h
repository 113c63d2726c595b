#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/type_library.h"
#include "platform/com/variant.h"

namespace kestrum {

// Calls one member of an object through its compiled interface with the
// arguments of an Invoke. Answers an argument error (count, type) without
// calling; otherwise calls, stores the member's own answer in *call_result
// and answers S_OK.
using DispatchThunk = HRESULT (*)(void* self, const DISPPARAMS& params, VARIANT* result,
                                  uint32_t* arg_err, HRESULT* call_result);

enum class MemberKind { kMethod, kProperty, kReadOnlyProperty };

// One member of a dual interface as its dispatch table declares it.
struct DispatchMember {
  DISPID id;
  const char* name;
  MemberKind kind;
  DispatchThunk call = nullptr;  // a method
  DispatchThunk get = nullptr;   // a property's get
  DispatchThunk put = nullptr;   // a property's put
};

// The type information of one dual interface: its name, IID, type library
// and members in interface order.
struct TypeInfo {
  const char* name;
  const IID* iid;
  const TypeLibrary* library;
  std::span<const DispatchMember> members;

  // The member with dispatch id `id`, or null.
  const DispatchMember* Find(DISPID id) const;
  // The member named `name` (ASCII case ignored), or null.
  const DispatchMember* Find(std::u16string_view name) const;
  // "IvoFTPClient Interface".
  std::string HelpString() const;
};

// "property Username" or "method Connect".
std::string MemberHelpString(const DispatchMember& member);

namespace dispatch_detail {

// Reads an argument of type A from a VARIANT, as the interface declares it.
template <class A>
struct Arg;

// Numbers: any of the integer variants, by value or by reference, that fits.
// A reference without storage behind it is refused like a wrong type.
template <class N>
HRESULT IntegerFrom(const VARIANT& v, N* out) {
  int64_t value;
  switch (v.vt) {
    case VT_I2: value = v.iVal; break;
    case VT_I4: value = v.lVal; break;
    case VT_UI1: value = v.bVal; break;
    case VT_I2 | VT_BYREF:
      if (!v.piVal) return DISP_E_TYPEMISMATCH;
      value = *v.piVal;
      break;
    case VT_I4 | VT_BYREF:
      if (!v.plVal) return DISP_E_TYPEMISMATCH;
      value = *v.plVal;
      break;
    case VT_UI1 | VT_BYREF:
      if (!v.pbVal) return DISP_E_TYPEMISMATCH;
      value = *v.pbVal;
      break;
    default: return DISP_E_TYPEMISMATCH;
  }
  if (value < std::numeric_limits<N>::min() || value > std::numeric_limits<N>::max())
    return DISP_E_OVERFLOW;
  *out = static_cast<N>(value);
  return S_OK;
}

template <>
struct Arg<int16_t> {
  static HRESULT From(const VARIANT& v, int16_t* out) { return IntegerFrom(v, out); }
};
template <>
struct Arg<int32_t> {
  static HRESULT From(const VARIANT& v, int32_t* out) { return IntegerFrom(v, out); }
};
// A text argument is borrowed from the caller's variant. By reference it
// needs the caller's slot, which may hold a null (empty) text.
template <>
struct Arg<BSTR> {
  static HRESULT From(const VARIANT& v, BSTR* out) {
    if (v.vt == VT_BSTR) *out = v.bstrVal;
    else if (v.vt == (VT_BSTR | VT_BYREF) && v.pbstrVal) *out = *v.pbstrVal;
    else return DISP_E_TYPEMISMATCH;
    return S_OK;
  }
};
// Out and in/out arguments point into the caller's storage.
template <class P, VARTYPE kType, P* VARIANT::*kField>
struct ByRefArg {
  static HRESULT From(const VARIANT& v, P** out) {
    if (v.vt != (kType | VT_BYREF) || !(v.*kField)) return DISP_E_TYPEMISMATCH;
    *out = v.*kField;
    return S_OK;
  }
};
template <>
struct Arg<int16_t*> : ByRefArg<int16_t, VT_I2, &VARIANT::piVal> {};
template <>
struct Arg<int32_t*> : ByRefArg<int32_t, VT_I4, &VARIANT::plVal> {};
// A byte or character buffer: the caller passes its first byte by reference.
template <>
struct Arg<uint8_t*> : ByRefArg<uint8_t, VT_UI1, &VARIANT::pbVal> {};
// A NUL-terminated 8-bit string (an LPSTR argument), passed the same way.
template <>
struct Arg<char*> {
  static HRESULT From(const VARIANT& v, char** out) {
    uint8_t* first = nullptr;
    const HRESULT hr = Arg<uint8_t*>::From(v, &first);
    *out = reinterpret_cast<char*>(first);
    return hr;
  }
};

// Stores a property value into the result variant, which then owns it.
inline void StoreResult(VARIANT* r, int16_t v) { r->vt = VT_I2; r->iVal = v; }
inline void StoreResult(VARIANT* r, int32_t v) { r->vt = VT_I4; r->lVal = v; }
inline void StoreResult(VARIANT* r, BSTR v) { r->vt = VT_BSTR; r->bstrVal = v; }
inline void DropValue(int16_t) {}
inline void DropValue(int32_t) {}
inline void DropValue(BSTR v) { SysFreeString(v); }

template <class... A, size_t... I>
HRESULT Unpack(const DISPPARAMS& p, std::tuple<A...>& args, uint32_t* arg_err,
               std::index_sequence<I...>) {
  HRESULT hr = S_OK;
  // Arguments arrive last first: parameter i is rgvarg[cArgs - 1 - i].
  [[maybe_unused]] auto one = [&](auto index, auto& slot) {
    if (FAILED(hr)) return;
    uint32_t at = p.cArgs - 1 - static_cast<uint32_t>(decltype(index)::value);
    hr = Arg<std::decay_t<decltype(slot)>>::From(p.rgvarg[at], &slot);
    if (FAILED(hr) && arg_err) *arg_err = at;
  };
  (one(std::integral_constant<size_t, I>{}, std::get<I>(args)), ...);
  return hr;
}

template <auto M>
struct MethodThunk;
template <class I, class... A, HRESULT (I::*M)(A...)>
struct MethodThunk<M> {
  static HRESULT Call(void* self, const DISPPARAMS& p, VARIANT* result, uint32_t* arg_err,
                      HRESULT* call_result) {
    if (p.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (p.cArgs != sizeof...(A)) return DISP_E_BADPARAMCOUNT;
    std::tuple<A...> args{};
    HRESULT hr = Unpack(p, args, arg_err, std::index_sequence_for<A...>{});
    if (FAILED(hr)) return hr;
    *call_result = std::apply([&](A... a) { return (static_cast<I*>(self)->*M)(a...); }, args);
    return S_OK;
  }
};

template <auto G>
struct GetThunk;
template <class I, class T, HRESULT (I::*G)(T*)>
struct GetThunk<G> {
  static HRESULT Call(void* self, const DISPPARAMS& p, VARIANT* result, uint32_t*,
                      HRESULT* call_result) {
    if (p.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (p.cArgs != 0) return DISP_E_BADPARAMCOUNT;
    T value{};
    *call_result = (static_cast<I*>(self)->*G)(&value);
    if (SUCCEEDED(*call_result) && result)
      StoreResult(result, value);
    else if (SUCCEEDED(*call_result))
      DropValue(value);
    return S_OK;
  }
};

template <auto P>
struct PutThunk;
template <class I, class T, HRESULT (I::*P)(T)>
struct PutThunk<P> {
  static HRESULT Call(void* self, const DISPPARAMS& p, VARIANT*, uint32_t* arg_err,
                      HRESULT* call_result) {
    if (p.cArgs != 1) return DISP_E_BADPARAMCOUNT;
    if (p.cNamedArgs > 1 || (p.cNamedArgs == 1 && p.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
      return DISP_E_NONAMEDARGS;
    T value{};
    HRESULT hr = Arg<T>::From(p.rgvarg[0], &value);
    if (FAILED(hr)) {
      if (arg_err) *arg_err = 0;
      return hr;
    }
    *call_result = (static_cast<I*>(self)->*P)(value);
    return S_OK;
  }
};

}  // namespace dispatch_detail

// Table entries: a method, a get/put property and a read-only property,
// given by the member functions of the compiled interface.
template <auto M>
constexpr DispatchMember DispMethod(DISPID id, const char* name) {
  return {id, name, MemberKind::kMethod, &dispatch_detail::MethodThunk<M>::Call};
}
template <auto G, auto P>
constexpr DispatchMember DispProperty(DISPID id, const char* name) {
  return {id, name, MemberKind::kProperty, nullptr, &dispatch_detail::GetThunk<G>::Call,
          &dispatch_detail::PutThunk<P>::Call};
}
template <auto G>
constexpr DispatchMember DispReadOnlyProperty(DISPID id, const char* name) {
  return {id, name, MemberKind::kReadOnlyProperty, nullptr, &dispatch_detail::GetThunk<G>::Call};
}

// The common bodies of DispatchImpl's GetIDsOfNames and Invoke.
HRESULT DispatchGetIDsOfNames(const TypeInfo& info, const char16_t* const* names,
                              uint32_t count, DISPID* ids);
HRESULT DispatchInvoke(const TypeInfo& info, void* self, DISPID member, uint16_t flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep_info,
                       uint32_t* arg_err);

// Serves the IDispatch members of the dual interface I from its type
// information `kInfo`, once the type library is registered. The interface's
// own members are the derived class's.
template <class I, const TypeInfo& kInfo>
class DispatchImpl : public I {
 public:
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t index, const TypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    HRESULT hr = LoadTypeLibrary(*kInfo.library);
    if (FAILED(hr)) return hr;
    *info = &kInfo;
    return S_OK;
  }
  HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, DISPID* ids) override {
    return DispatchGetIDsOfNames(kInfo, names, count, ids);
  }
  HRESULT Invoke(DISPID member, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep_info, uint32_t* arg_err) override {
    return DispatchInvoke(kInfo, static_cast<I*>(this), member, flags, params, result,
                          excep_info, arg_err);
  }

 protected:
  // The interfaces of a plain dual-interface class: IUnknown, IDispatch, I.
  void* FindDualInterface(const IID& iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == *kInfo.iid)
      return static_cast<I*>(this);
    return nullptr;
  }
};

}  // namespace kestrum
