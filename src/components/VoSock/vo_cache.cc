/*
 * Stores bytes in memory or in a file, as type_ chooses, and hands them back in the order they
 * were written. In file mode the first Write or Read opens the file named by cache_name_, and that
 * direction holds until Commit or RollBack closes it, so written data can be read back after a
 * Commit. In memory mode reading goes on from memory_read_, which Commit sets back to the start.
 * With another type these calls store and return nothing and answer S_OK, once Write and Read have
 * checked their arguments.
 */
#include "components/VoSock/vo_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/status.h"

namespace kestrum {
namespace {

constexpr char16_t kSource[] = u"VoSock.voCache.1";

}  // namespace

CvoCache::~CvoCache() {
  if (file_) fclose(file_);
}

void* CvoCache::FindInterface(const IID& iid) {
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return FindDualInterface(iid);
}

HRESULT CvoCache::InterfaceSupportsErrorInfo(const IID& iid) {
  return iid == IID_IvoCache ? S_OK : S_FALSE;
}

HRESULT CvoCache::Fail(HRESULT hr, const std::string& text) {
  return ReportError(IID_IvoCache, kSource, text, hr);
}

HRESULT CvoCache::get_Type(int16_t* value) {
  if (!value) return E_POINTER;
  *value = type_;
  return S_OK;
}

HRESULT CvoCache::put_Type(int16_t value) {
  type_ = value;
  return S_OK;
}

HRESULT CvoCache::Open() {
  // No file is opened here; this clears the end mark that a short Read left.
  eof_ = 0;
  return S_OK;
}

HRESULT CvoCache::GetEOF(int32_t* bEOF) {
  if (!bEOF) return E_POINTER;
  *bEOF = eof_;
  return S_OK;
}

HRESULT CvoCache::CheckBuffer(const uint8_t* data, const int32_t* size) {
  // The size pointer is tested before it is read. A size of 0 passes, but still needs a non-null
  // buffer.
  if (!size) return Fail(E_POINTER, "No size was given");
  if (*size < 0) return Fail(E_INVALIDARG, "The size " + std::to_string(*size) + " is negative");
  if (!data) return Fail(E_POINTER, "No buffer was given");
  return S_OK;
}

// On failure file_ stays null, so the next Write or Read tries to open again. Opening for writing
// empties a file that already exists.
HRESULT CvoCache::OpenFile(Direction direction) {
  std::string name = cache_name_.Utf8();
  // "e": the descriptor is not inherited by programs that jobs start.
  file_ = fopen(name.c_str(), direction == Direction::kWriting ? "wbe" : "rbe");
  if (!file_) {
    return Fail(E_HANDLE, (direction == Direction::kWriting ? "Cannot create the cache file \""
                                                            : "Cannot open the cache file \"") +
                              name + "\": " + ErrnoText(errno));
  }
  direction_ = direction;
  return S_OK;
}

HRESULT CvoCache::CloseFile() {
  if (!file_) return S_OK;
  FILE* file = file_;
  bool written = direction_ == Direction::kWriting;
  // The members are cleared before the steps that can fail, so whatever those answer, the next
  // Write or Read opens the file anew.
  file_ = nullptr;
  direction_ = Direction::kNone;
  int err = 0;
  // fsync reaches only what the kernel has been given, so the stream's own buffer is flushed
  // first. err keeps the first failure, and fclose runs in either case.
  if (written && fflush(file) != 0) err = errno;
  if (written && err == 0 && fsync(fileno(file)) != 0) err = errno;
  if (fclose(file) != 0 && err == 0) err = errno;
  // After reading there is nothing to keep, so a failed close is passed over.
  if (err != 0 && written)
    return Fail(E_FAIL, "Cannot keep the cache file \"" + cache_name_.Utf8() + "\": " + ErrnoText(err));
  return S_OK;
}

HRESULT CvoCache::Write(uint8_t* lpszData, int32_t* nSize) {
  HRESULT hr = CheckBuffer(lpszData, nSize);
  if (FAILED(hr)) return hr;
  if (type_ == kMemoryMode) {
    try {
      memory_.insert(memory_.end(), lpszData, lpszData + *nSize);
    } catch (const std::bad_alloc&) {
      return Fail(E_OUTOFMEMORY, "No memory for " + std::to_string(*nSize) + " more cached bytes");
    }
    memory_written_ = true;
    return S_OK;
  }
  if (type_ != kFileMode) return S_OK;
  if (!file_) {
    hr = OpenFile(Direction::kWriting);
    if (FAILED(hr)) return hr;
  }
  // The file was opened by Read and is not closed yet: nothing is taken, and a size of 0 tells the
  // caller so.
  if (direction_ != Direction::kWriting) {
    *nSize = 0;
    return S_OK;
  }
  size_t asked = static_cast<size_t>(*nSize);
  size_t written = fwrite(lpszData, 1, asked, file_);
  *nSize = static_cast<int32_t>(written);
  if (written < asked)
    return Fail(E_FAIL, "Cannot write to the cache file \"" + cache_name_.Utf8() + "\": " +
                            ErrnoText(errno));
  return S_OK;
}

HRESULT CvoCache::Read(uint8_t* lpszData, int32_t* nSize) {
  HRESULT hr = CheckBuffer(lpszData, nSize);
  if (FAILED(hr)) return hr;
  size_t asked = static_cast<size_t>(*nSize);
  if (type_ == kMemoryMode) {
    if (!memory_written_) return Fail(E_POINTER, "Nothing was written to the cache yet");
    // With 10 bytes stored, three reads of 4 give 4, 4 and 2, and the third sets eof_. Two reads
    // of 5 leave it clear; one more then gives 0 bytes and sets it.
    size_t n = std::min(asked, memory_.size() - memory_read_);
    std::memcpy(lpszData, memory_.data() + memory_read_, n);
    memory_read_ += n;
    *nSize = static_cast<int32_t>(n);
    if (n < asked) eof_ = 1;
    return S_OK;
  }
  if (type_ != kFileMode) return S_OK;
  if (!file_) {
    hr = OpenFile(Direction::kReading);
    if (FAILED(hr)) return hr;
  }
  if (direction_ != Direction::kReading) {
    *nSize = 0;
    eof_ = 1;
    return S_OK;
  }
  size_t n = fread(lpszData, 1, asked, file_);
  *nSize = static_cast<int32_t>(n);
  if (n < asked) {
    // fread comes up short both at the end and on an error. The mark is set for both, and ferror
    // picks out the error.
    eof_ = 1;
    if (ferror(file_))
      return Fail(E_FAIL, "Cannot read the cache file \"" + cache_name_.Utf8() + "\": " +
                              ErrnoText(errno));
  }
  return S_OK;
}

HRESULT CvoCache::Commit() {
  if (type_ == kMemoryMode) {
    memory_read_ = 0;  // as a reopened file, read again from the start
    return S_OK;
  }
  if (type_ != kFileMode) return S_OK;
  return CloseFile();
}

HRESULT CvoCache::RollBack() {
  if (type_ == kMemoryMode) {
    memory_.clear();
    memory_written_ = false;
    memory_read_ = 0;
    return S_OK;
  }
  if (type_ != kFileMode) return S_OK;
  // What is dropped need not reach the disk first.
  if (file_) {
    fclose(file_);
    file_ = nullptr;
    direction_ = Direction::kNone;
  }
  std::string name = cache_name_.Utf8();
  // A file that does not exist counts as dropped, as when nothing was written yet.
  if (unlink(name.c_str()) != 0 && errno != ENOENT)
    return Fail(E_FAIL, "Cannot delete the cache file \"" + name + "\": " + ErrnoText(errno));
  return S_OK;
}

}  // namespace kestrum
