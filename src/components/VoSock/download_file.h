#pragma once

#include <cstddef>
#include <string>

#include "platform/status.h"

namespace kestrum {

// The local file of a download: written under a temporary name beside its
// path and put in place only when the whole file has arrived, so that a
// failed download never leaves a cut file (nor spoils an earlier one). The
// file is its owner's only (0600); what a killed earlier download of the
// same path left is removed when the next one begins.
class DownloadFile final {
 public:
  DownloadFile() = default;
  // Removes the temporary file unless it was committed.
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // Creates the temporary file for `path`.
  Status Create(const std::string& path);
  // Appends `length` bytes.
  Status Write(const char* data, size_t length);
  // Flushes the file to disk and renames it over `path`.
  Status Commit();

 private:
  int fd_ = -1;
  std::string path_;
  std::string temp_path_;
};

}  // namespace kestrum
