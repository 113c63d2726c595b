/*
 * Carries out late-bound calls from a static member table: a name is turned into a dispatch id,
 * and the id with the call flags selects a thunk that unpacks the arguments and calls the compiled
 * interface. Both entry functions load the type library first and stop if that fails. Two results
 * are kept apart throughout: the thunk's own answer, for arguments that do not fit, and the called
 * member's answer, which becomes DISP_E_EXCEPTION when it is a failure.
 */
#include "platform/com/dispatch_table.h"

namespace kestrum {
namespace {

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c; }

bool SameName(std::u16string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0') return false;
    if (AsciiLower(a[i]) != AsciiLower(static_cast<unsigned char>(b[i]))) return false;
  }
  // The table name must end here too, or a prefix would match: "User" against "Username" stops at
  // i = 4, where b[4] is 'n'.
  return b[i] == '\0';
}

}  // namespace

const DispatchMember* TypeInfo::Find(DISPID id) const {
  for (const DispatchMember& m : members)
    if (m.id == id) return &m;
  return nullptr;
}

const DispatchMember* TypeInfo::Find(std::u16string_view wanted) const {
  for (const DispatchMember& m : members)
    if (SameName(wanted, m.name)) return &m;
  return nullptr;
}

std::string TypeInfo::HelpString() const { return std::string(name) + " Interface"; }

std::string MemberHelpString(const DispatchMember& member) {
  return std::string(member.kind == MemberKind::kMethod ? "method " : "property ") + member.name;
}

HRESULT DispatchGetIDsOfNames(const TypeInfo& info, const char16_t* const* names,
                              uint32_t count, DISPID* ids) {
  if (!ids || (count > 0 && !names)) return E_POINTER;
  HRESULT hr = LoadTypeLibrary(*info.library);
  if (FAILED(hr)) return hr;
  if (count == 0) return S_OK;
  // A null first name counts as unknown, since a string view cannot be built from a null pointer.
  const DispatchMember* m = names[0] ? info.Find(std::u16string_view(names[0])) : nullptr;
  ids[0] = m ? m->id : DISPID_UNKNOWN;
  // The tables name no parameters, so named arguments are never known.
  for (uint32_t i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  // With count 2 and a known member, ids[0] is still filled in, but the answer is
  // DISP_E_UNKNOWNNAME because ids[1] is unknown.
  return (m && count == 1) ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT DispatchInvoke(const TypeInfo& info, void* self, DISPID member, uint16_t flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep_info,
                       uint32_t* arg_err) {
  HRESULT hr = LoadTypeLibrary(*info.library);
  if (FAILED(hr)) return hr;
  const DispatchMember* m = info.Find(member);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none;
  const DISPPARAMS& p = params ? *params : none;
  if (p.cArgs > 0 && !p.rgvarg) return E_POINTER;
  if (p.cNamedArgs > 0 && !p.rgdispidNamedArgs) return E_POINTER;

  DispatchThunk thunk = nullptr;
  if (m->kind == MemberKind::kMethod) {
    if (flags & DISPATCH_METHOD) thunk = m->call;
  } else if (flags & DISPATCH_PROPERTYPUT) {
    // Null for a read-only property, whose table entry sets no put; the test below then answers
    // DISP_E_MEMBERNOTFOUND.
    thunk = m->put;
  } else if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
    // DISPATCH_METHOD also reads a property, for callers whose syntax does not tell a call without
    // arguments from a get.
    thunk = m->get;
  }
  if (!thunk) return DISP_E_MEMBERNOTFOUND;

  // StoreResult overwrites the variant without freeing it, so whatever it held has to be released
  // first.
  if (result) VariantClear(result);
  HRESULT call_result = S_OK;
  hr = thunk(self, p, result, arg_err, &call_result);
  if (FAILED(hr)) return hr;
  // Returns the member's own success code, so an S_FALSE reaches the caller unchanged.
  if (SUCCEEDED(call_result)) return call_result;

  // The member failed: hand its code and error text over in the exception
  // information, as dispatch callers expect.
  if (excep_info) {
    *excep_info = EXCEPINFO{};
    excep_info->scode = call_result;
    IErrorInfo* error = nullptr;
    if (GetErrorInfo(0, &error) == S_OK) {
      error->GetSource(&excep_info->bstrSource);
      error->GetDescription(&excep_info->bstrDescription);
      error->Release();
    }
  }
  return DISP_E_EXCEPTION;
}

}  // namespace kestrum
