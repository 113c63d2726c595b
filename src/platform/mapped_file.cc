/*
 * Maps a regular file for reading and unmaps it when the object goes. The descriptor is needed
 * only during Open, since a mapping outlives its close.
 */
#include "platform/mapped_file.h"

#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_util.h"

namespace kestrum {

Result<std::unique_ptr<MappedFile>> MappedFile::Open(const std::string& path) {
  struct stat sb;
  Result<int> opened = OpenForReading(path, &sb);
  if (!opened.ok()) return opened.status();
  const int fd = *opened;
  if (!S_ISREG(sb.st_mode)) {
    ::close(fd);
    return Status::Error("open " + path + ": not a regular file", EINVAL);
  }
  size_t size = static_cast<size_t>(sb.st_size);
  const unsigned char* data = nullptr;
  // mmap refuses a length of zero, so an empty file keeps `data` null, which also tells the
  // destructor there is nothing to unmap.
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      int err = errno;
      ::close(fd);
      return Status::FromErrno("map " + path + " into memory", err);
    }
    data = static_cast<const unsigned char*>(p);
  }
  ::close(fd);
  return std::unique_ptr<MappedFile>(new MappedFile(data, size, path));
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
}

}  // namespace kestrum
