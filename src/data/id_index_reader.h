#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/id_set.h"
#include "platform/mapped_file.h"
#include "platform/status.h"

namespace kestrum {

// Reads the id index of the last export. Open checks the chain of records
// from the end back to the first record, each block's count against the
// bytes between its offset and its record, and every name's zero byte, so a
// damaged index is refused rather than read wrongly.
class IdIndexReader final {
 public:
  // Error code of a file that was read but is not a valid id index. A
  // missing file answers ENOENT: no ids of an earlier export are known.
  static constexpr int kMalformed = EBADMSG;

  [[nodiscard]] static Result<std::unique_ptr<IdIndexReader>> Open(const std::string& path);

  // Adds the ids stored for table `name` to *ids (the last block of that
  // name); false, adding nothing, when the index holds no such table. The
  // first record is never matched by name.
  bool ReadTable(std::string_view name, CIdSet* ids) const;

  // The whole index as read, valid while the reader lives.
  std::string_view bytes() const {
    return {reinterpret_cast<const char*>(file_->data()), file_->size()};
  }

 private:
  struct Block {
    std::string name;
    const unsigned char* ids;
    int32_t count;
  };

  explicit IdIndexReader(std::unique_ptr<MappedFile> file) : file_(std::move(file)) {}
  [[nodiscard]] Status Check();

  std::unique_ptr<MappedFile> file_;
  std::vector<Block> blocks_;  // last first, as the walk meets them
};

}  // namespace kestrum
