#pragma once

#include <cstdint>

#include "components/VoSock/api/vosock_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoCache = MakeGuid("{C7A32407-531A-11D3-9F15-204C4F4F5020}");

// A sequential cache of raw bytes: in file mode (Type 0) kept in the file
// CacheName, in memory mode (Type 1) in the object; other types do nothing.
// Failures carry their reasons as error information.
class IvoCache : public IDispatch {
 public:
  virtual HRESULT get_Type(int16_t* value) = 0;
  virtual HRESULT put_Type(int16_t value) = 0;
  // Clears the end-of-file flag.
  virtual HRESULT Open() = 0;
  // Does nothing.
  virtual HRESULT Close() = 0;
  virtual HRESULT get_CacheName(BSTR* value) = 0;
  virtual HRESULT put_CacheName(BSTR value) = 0;
  // Appends *nSize bytes of lpszData; *nSize becomes the number written.
  // File mode creates the file (emptied) on the first Write: E_HANDLE when
  // it cannot. A negative size is E_INVALIDARG, a null pointer E_POINTER.
  virtual HRESULT Write(uint8_t* lpszData, int32_t* nSize) = 0;
  // Keeps what was written: the file is flushed to disk and closed (E_FAIL
  // when that fails); the next Read starts at the beginning.
  virtual HRESULT Commit() = 0;
  // Drops what was written: the file is closed and deleted.
  virtual HRESULT RollBack() = 0;
  // Reads up to *nSize next bytes into lpszData; *nSize becomes the number
  // read, and fewer than asked sets the end-of-file flag. File mode opens
  // the file on the first Read (E_HANDLE when it cannot); memory mode
  // answers E_POINTER before anything was written.
  virtual HRESULT Read(uint8_t* lpszData, int32_t* nSize) = 0;
  // The end-of-file flag, 1 or 0.
  virtual HRESULT GetEOF(int32_t* bEOF) = 0;

 protected:
  ~IvoCache() = default;
};

}  // namespace kestrum
