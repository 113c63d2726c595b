#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace kestrum {

// A file written from its start through a buffer. Every failure of the disk
// (a full disk included) comes back as a Status carrying errno, and once one
// has, the file refuses further writes so that no later write hides it.
class OutputFile final {
 public:
  // Whether Close flushes the file to disk, so that it outlives a crash.
  enum class Sync { kToDisk, kNone };

  // Creates `path` anew, replacing a file there.
  static Result<std::unique_ptr<OutputFile>> Create(const std::string& path, Sync sync = Sync::kToDisk);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends `bytes`.
  Status Write(std::string_view bytes) {
    // Inline for the common case, a small value that fits the buffer: an
    // export writes two of them for every value of every row.
    if (buffer_.size() + bytes.size() <= kBufferSize && fd_ >= 0 && failure_.ok()) {
      buffer_.append(bytes.data(), bytes.size());
      position_ += static_cast<int64_t>(bytes.size());
      return Status::Ok();
    }
    return WriteThrough(bytes);
  }
  // Writes out the buffer, flushes the file to disk when created with
  // Sync::kToDisk and closes it; the first failure met is answered.
  Status Close();
  // Bytes written so far, buffered ones included: the offset of the next byte.
  int64_t position() const { return position_; }
  const std::string& path() const { return path_; }

 private:
  static constexpr size_t kBufferSize = 1 << 16;

  OutputFile(int fd, std::string path, Sync sync) : fd_(fd), path_(std::move(path)), sync_(sync) {}
  // Write for bytes that do not fit the buffer, and after a failure.
  Status WriteThrough(std::string_view bytes);
  Status Flush();
  Status WriteDirect(std::string_view bytes);

  int fd_;
  std::string path_;
  Sync sync_;
  std::string buffer_;
  int64_t position_ = 0;
  Status failure_;
};

}  // namespace kestrum
