#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/status.h"

namespace kestrum {

// A whole regular file mapped read-only into memory, so that a reader can
// check and walk it in place however large it is.
class MappedFile final {
 public:
  // Maps `path`; an empty file maps to no bytes.
  static Result<std::unique_ptr<MappedFile>> Open(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }
  const std::string& path() const { return path_; }

 private:
  MappedFile(const unsigned char* data, size_t size, std::string path)
      : data_(data), size_(size), path_(std::move(path)) {}

  const unsigned char* data_;
  size_t size_;
  std::string path_;
};

}  // namespace kestrum
