/*
 * Turns a ProgID or a class identifier into a living object by way of the class root keys. A
 * ProgID leads to a CLSID through its own key, and a CLSID leads to a library path that goes to
 * LoadedLibraries, which does the creating. A per-thread count gates creation but not the ProgID
 * lookup, so a thread has to call CoInitialize before CoCreateInstance.
 */
#include "platform/com/com_runtime.h"

#include "platform/com/bstr.h"
#include "platform/com/class_root.h"
#include "platform/com/error_info.h"
#include "platform/com/loaded_libraries.h"

namespace kestrum {
namespace {

thread_local int initialized = 0;

}  // namespace

// The count rises even when the answer is S_FALSE: two calls leave it at 2, so the thread stays
// prepared until the second CoUninitialize.
HRESULT CoInitialize(void*) { return initialized++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // An unmatched call must not take the count to -1: CoCreateInstance tests only for 0 and would
  // let the thread through.
  if (initialized == 0) return;
  if (--initialized == 0) SetErrorInfo(0, nullptr);
}

HRESULT CLSIDFromProgID(const char16_t* progid, CLSID* clsid) {
  if (!progid || !clsid) return E_POINTER;
  *clsid = GUID_NULL;
  std::string name = Utf8FromBstr(progid);
  if (name.empty()) return CO_E_CLASSSTRING;
  Result<std::optional<std::string>> value = ReadClassRootDefault(name + "\\CLSID");
  if (!value.ok())
    return ReportError(IID_NULL, u"",
                       "The ProgID " + name + " cannot be looked up: " + value.status().message(),
                       REGDB_E_READREGDB);
  // A missing key and a value that is not a GUID both end as CO_E_CLASSSTRING; only a failed read
  // gives REGDB_E_READREGDB.
  std::optional<Guid> parsed = value->has_value() ? ParseGuid(**value) : std::nullopt;
  if (!parsed)
    return ReportError(IID_NULL, u"", "No class is registered under the ProgID " + name,
                       CO_E_CLASSSTRING);
  *clsid = *parsed;
  return S_OK;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (initialized == 0) return CO_E_NOTINITIALIZED;
  if (outer && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  std::string key = "CLSID\\" + FormatGuid(clsid) + "\\InprocServer32";
  // The context is a mask: CLSCTX_SERVER (0x15) contains bit 0x1 and passes, while
  // CLSCTX_LOCAL_SERVER (0x4) alone is refused.
  if (!(context & CLSCTX_INPROC_SERVER))
    return ReportError(IID_NULL, u"",
                       "The class " + FormatGuid(clsid) +
                           " can only be created as an in-process server",
                       REGDB_E_CLASSNOTREG);
  Result<std::optional<std::string>> path = ReadClassRootDefault(key);
  if (!path.ok())
    return ReportError(IID_NULL, u"",
                       "The class " + FormatGuid(clsid) +
                           " cannot be looked up: " + path.status().message(),
                       REGDB_E_READREGDB);
  if (!path->has_value() || (*path)->empty())
    return ReportError(IID_NULL, u"",
                       "The class " + FormatGuid(clsid) +
                           " is not registered: register its component library first",
                       REGDB_E_CLASSNOTREG);
  return LoadedLibraries::Instance().CreateInstance(**path, clsid, outer, iid, object);
}

void CoFreeUnusedLibraries() { LoadedLibraries::Instance().FreeUnused(); }

}  // namespace kestrum
