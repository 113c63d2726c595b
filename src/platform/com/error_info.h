#pragma once

#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

namespace kestrum {

inline constexpr IID IID_IErrorInfo = MakeGuid("{1CF2B120-547D-101B-8E65-08002B2BD119}");
inline constexpr IID IID_ICreateErrorInfo = MakeGuid("{22F03340-547D-101B-8E65-08002B2BD119}");
inline constexpr IID IID_ISupportErrorInfo = MakeGuid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");

// What went wrong in the last failed call: the interface that failed, the
// ProgID of the failing class and a text for the user.
class IErrorInfo : public IUnknown {
 public:
  virtual HRESULT GetGUID(Guid* guid) = 0;
  // A new copy of the source text; the caller frees it.
  virtual HRESULT GetSource(BSTR* source) = 0;
  // A new copy of the description; the caller frees it.
  virtual HRESULT GetDescription(BSTR* description) = 0;

 protected:
  ~IErrorInfo() = default;
};

// Fills an error information object before it is handed to SetErrorInfo.
class ICreateErrorInfo : public IUnknown {
 public:
  virtual HRESULT SetGUID(const Guid& guid) = 0;
  virtual HRESULT SetSource(const char16_t* source) = 0;
  virtual HRESULT SetDescription(const char16_t* description) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};

// Answers whether an interface of the object sets error information.
class ISupportErrorInfo : public IUnknown {
 public:
  // S_OK when methods of `iid` set error information, else S_FALSE.
  virtual HRESULT InterfaceSupportsErrorInfo(const IID& iid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

// A new, empty error information object.
HRESULT CreateErrorInfo(ICreateErrorInfo** info);
// Makes `info` the calling thread's error information (null clears it).
// `reserved` must be 0.
HRESULT SetErrorInfo(uint32_t reserved, IErrorInfo* info);
// Hands the calling thread's error information to the caller and clears it:
// S_OK with an object, S_FALSE with null when there is none.
HRESULT GetErrorInfo(uint32_t reserved, IErrorInfo** info);

// Takes the calling thread's error information and answers its description
// as UTF-8; "" when there is none.
std::string TakeErrorText();

// Sets the thread's error information (interface `iid`, source `source`,
// the UTF-8 text `description`) and answers `hr`, so that a method can end
// with `return ReportError(...)`.
HRESULT ReportError(const IID& iid, std::u16string_view source, std::string_view description,
                    HRESULT hr);

}  // namespace kestrum
