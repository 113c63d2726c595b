/*
 * Keeps the calling thread's last error as a plain record and wraps it in a COM object only when
 * someone asks for one. ReportError and SetErrorInfo write the record; GetErrorInfo takes it out
 * and hands it over in a new ErrorInfoObject, and TakeErrorText reduces that to the description. A
 * caller building an error by hand fills an object from CreateErrorInfo and passes its IErrorInfo
 * to SetErrorInfo, which copies the content and keeps no reference.
 */
#include "platform/com/error_info.h"

#include <atomic>
#include <new>
#include <string>

#include "platform/com/thread_error_slot.h"

namespace kestrum {
namespace {

// The error object of this copy of the runtime; its content moves through
// the shared thread slot as plain data.
class ErrorInfoObject final : public IErrorInfo, public ICreateErrorInfo {
 public:
  // Starts with a reference count of 0; the creating function must call AddRef before giving the
  // pointer out.
  explicit ErrorInfoObject(ErrorRecord record) : record_(std::move(record)) {}

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    // The two interface bases can lie at different addresses, so IUnknown is answered with the
    // IErrorInfo one each time: COM compares IUnknown pointers to tell whether two interfaces
    // belong to one object.
    if (iid == IID_IUnknown || iid == IID_IErrorInfo) {
      *object = static_cast<IErrorInfo*>(this);
    } else if (iid == IID_ICreateErrorInfo) {
      *object = static_cast<ICreateErrorInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetGUID(Guid* guid) override {
    if (!guid) return E_POINTER;
    *guid = record_.guid;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return Copy(record_.source, source); }
  HRESULT GetDescription(BSTR* description) override {
    return Copy(record_.description, description);
  }

  HRESULT SetGUID(const Guid& guid) override {
    record_.guid = guid;
    return S_OK;
  }
  HRESULT SetSource(const char16_t* source) override {
    // Null means an empty text here; assigning a null pointer to the string would be undefined.
    record_.source = source ? source : u"";
    return S_OK;
  }
  HRESULT SetDescription(const char16_t* description) override {
    record_.description = description ? description : u"";
    return S_OK;
  }

 private:
  ~ErrorInfoObject() = default;

  // Gives the caller a string of its own to free. The length is passed explicitly, so a NUL inside
  // the text does not cut it short.
  static HRESULT Copy(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  std::atomic<uint32_t> refs_{0};
  ErrorRecord record_;
};

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (!info) return E_POINTER;
  auto* obj = new (std::nothrow) ErrorInfoObject(ErrorRecord{});
  if (!obj) {
    *info = nullptr;
    return E_OUTOFMEMORY;
  }
  obj->AddRef();
  *info = obj;
  return S_OK;
}

HRESULT SetErrorInfo(uint32_t reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  if (!info) {
    StoreThreadErrorRecord(std::nullopt);
    return S_OK;
  }
  // Any implementation may be handed in: read it through the interface.
  ErrorRecord record;
  // The result is not checked: an implementation that fails without writing leaves the record's
  // initial GUID in place. The texts below are likewise left empty when they cannot be read.
  info->GetGUID(&record.guid);
  BString source, description;
  // A null BSTR is a valid empty text, so success alone does not mean there are characters to
  // copy.
  if (SUCCEEDED(info->GetSource(source.Receive())) && source.get())
    record.source.assign(source.get(), source.size());
  if (SUCCEEDED(info->GetDescription(description.Receive())) && description.get())
    record.description.assign(description.get(), description.size());
  StoreThreadErrorRecord(std::move(record));
  return S_OK;
}

HRESULT GetErrorInfo(uint32_t reserved, IErrorInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  // The record leaves the slot before the object is allocated, so when memory runs out the error
  // information is lost rather than left for a later call.
  std::optional<ErrorRecord> record = TakeThreadErrorRecord();
  if (!record) return S_FALSE;
  auto* obj = new (std::nothrow) ErrorInfoObject(std::move(*record));
  if (!obj) return E_OUTOFMEMORY;
  obj->AddRef();
  *info = obj;
  return S_OK;
}

std::string TakeErrorText() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return std::string();
  BString text;
  // The text is a copy owned by the BString, so it outlives the release of the error object below.
  info->GetDescription(text.Receive());
  info->Release();
  return text.Utf8();
}

// Gives back `hr` unchanged, whether or not the record could be stored, so that a failing function
// can report and return in one statement.
HRESULT ReportError(const IID& iid, std::u16string_view source, std::string_view description,
                    HRESULT hr) {
  try {
    StoreThreadErrorRecord(
        ErrorRecord{iid, std::u16string(source), Utf16FromUtf8(description)});
  } catch (const std::bad_alloc&) {
    // Without memory for the new texts the slot is emptied, as an older error left there would be
    // read as the description of this failure.
    StoreThreadErrorRecord(std::nullopt);
  }
  return hr;
}

}  // namespace kestrum
