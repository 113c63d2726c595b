#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "components/VoSock/api/ivo_cache.h"
#include "components/VoSock/vosock_type_library.h"
#include "platform/com/error_info.h"
#include "platform/com/text_property.h"

namespace kestrum {

// The class behind voCache. In file mode one C stream serves whichever of
// Write and Read opened it; memory mode keeps the bytes in the object and
// reads them back from a read position. Every failure sets error information.
class CvoCache : public DispatchImpl<IvoCache, kIvoCacheTypeInfo>, public ISupportErrorInfo {
 public:
  static constexpr int16_t kFileMode = 0;
  static constexpr int16_t kMemoryMode = 1;

  CvoCache() = default;
  ~CvoCache();

  void* FindInterface(const IID& iid);

  HRESULT get_Type(int16_t* value) override;
  HRESULT put_Type(int16_t value) override;
  HRESULT Open() override;
  HRESULT Close() override { return S_OK; }
  HRESULT get_CacheName(BSTR* value) override { return cache_name_.Get(value); }
  HRESULT put_CacheName(BSTR value) override { return cache_name_.Put(value); }
  HRESULT Write(uint8_t* lpszData, int32_t* nSize) override;
  HRESULT Commit() override;
  HRESULT RollBack() override;
  HRESULT Read(uint8_t* lpszData, int32_t* nSize) override;
  HRESULT GetEOF(int32_t* bEOF) override;

  HRESULT InterfaceSupportsErrorInfo(const IID& iid) override;

 private:
  enum class Direction { kNone, kWriting, kReading };

  HRESULT Fail(HRESULT hr, const std::string& text);
  // Checks Write's and Read's arguments.
  HRESULT CheckBuffer(const uint8_t* data, const int32_t* size);
  HRESULT OpenFile(Direction direction);
  // Closes the open file; for a written file, flushes it to disk first.
  HRESULT CloseFile();

  TextProperty cache_name_;
  int16_t type_ = kFileMode;
  int32_t eof_ = 0;
  FILE* file_ = nullptr;
  Direction direction_ = Direction::kNone;
  // Memory mode: the bytes written, whether anything was, and how far Read got.
  std::vector<uint8_t> memory_;
  bool memory_written_ = false;
  size_t memory_read_ = 0;
};

}  // namespace kestrum
