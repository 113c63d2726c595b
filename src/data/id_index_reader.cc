/*
 * Maps an id-index file and rebuilds its list of tables by walking from the last record to the
 * first. Open runs Check once, and Check both validates the chain and fills blocks_, so ReadTable
 * needs no further bounds checks. The ids are not copied at that point: each block points into the
 * mapping that the reader owns.
 */
#include "data/id_index_reader.h"

#include <cstring>

#include "data/id_index_format.h"
#include "platform/little_endian.h"
#include "platform/text_field.h"

namespace kestrum {

namespace ix = id_index_format;

Result<std::unique_ptr<IdIndexReader>> IdIndexReader::Open(const std::string& path) {
  Result<std::unique_ptr<MappedFile>> file = MappedFile::Open(path);
  if (!file.ok()) return file.status();
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<IdIndexReader> reader(new IdIndexReader(std::move(file.value())));
  if (Status st = reader->Check(); !st.ok()) return st;
  return reader;
}

Status IdIndexReader::Check() {
  const unsigned char* data = file_->data();
  const size_t size = file_->size();
  size_t at = 0;
  auto malformed = [&](const std::string& what) {
    return Status::Error(file_->path() + " is not a valid id index: " + what + " (at offset " +
                             std::to_string(at) + ")",
                         kMalformed);
  };
  // From here on, size minus one record is at least 4, so the subtraction below cannot wrap.
  if (size < ix::kFirstBlockOffset)
    return malformed("it is " + std::to_string(size) + " bytes, shorter than its first record");
  // Every step goes to a record that ends where the previous block's count
  // starts, so the walk strictly falls and ends.
  size_t record = size - ix::kRecordSize;
  for (;;) {
    at = record;
    const unsigned char* r = data + record;
    int32_t offset = ReadInt32(r + 4);
    const char* name_field = reinterpret_cast<const char*>(r + 8);
    if (std::memchr(name_field, '\0', ix::kNameWidth) == nullptr) return malformed("a table name has no end");
    if (offset == 0) {
      if (record != ix::kFirstRecordOffset) return malformed("a record other than the first ends the chain");
      return Status::Ok();
    }
    // The lower bound also refuses negative offsets and keeps the next step, offset - 52, at 4 or
    // more. The upper bound leaves room to read the count.
    if (offset < static_cast<int32_t>(ix::kFirstBlockOffset) || static_cast<size_t>(offset) + 4 > record)
      return malformed("a record points to offset " + std::to_string(offset) + ", outside the blocks before it");
    int32_t count = ReadInt32(data + offset);
    // Worked in 64 bits so a huge count cannot wrap. With 3 ids at offset 56, 56 + 4 + 12 = 72
    // must be the record's position; the walk then goes to 56 - 52 = 4, the first record.
    if (count < 0 || static_cast<uint64_t>(offset) + 4 + 4 * static_cast<uint64_t>(count) != record)
      return malformed("the block at offset " + std::to_string(offset) + " counts " + std::to_string(count) +
                       " ids, which do not fill the bytes up to its record");
    blocks_.push_back(Block{FieldText(name_field, ix::kNameWidth), data + offset + 4, count});
    record = static_cast<size_t>(offset) - ix::kRecordSize;
  }
}

bool IdIndexReader::ReadTable(std::string_view name, CIdSet* ids) const {
  for (const Block& b : blocks_) {
    // The comparison is exact and case-sensitive.
    if (b.name != name) continue;
    // Ids of 0 or less are dropped by the set, so its total stays the
    // number of ids it gives back.
    for (int32_t i = 0; i < b.count; ++i) ids->Add(ReadInt32(b.ids + 4 * static_cast<size_t>(i)));
    return true;
  }
  return false;
}

}  // namespace kestrum
