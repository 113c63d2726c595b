/*
 * Builds an id index front to back: a head once, then one block per table, each made in memory and
 * written in a single call. A block's record stores the file position of its own count, which is
 * what lets a reader walk backwards. IdIndexWriter keeps the first write failure in failure_ and
 * answers it from then on, so nothing is appended after a partial block.
 */
#include "data/id_index_writer.h"

#include <cerrno>
#include <cstdint>

#include "data/id_index_format.h"
#include "platform/little_endian.h"
#include "platform/text_field.h"

namespace kestrum {

namespace ix = id_index_format;

// Takes 56 bytes, so the first table's count stands at offset 56.
std::string IdIndexHead(std::string_view first) {
  std::string head;
  AppendInt32(&head, ix::kVersion);
  return head + IdIndexRecord(0, first);
}

std::string IdIndexRecord(int32_t countOffset, std::string_view name) {
  std::string r;
  AppendInt32(&r, ix::kMarker);
  AppendInt32(&r, countOffset);
  AppendField(&r, name, ix::kNameWidth);
  AppendInt32(&r, 0);
  return r;
}

bool AppendCountedIds(std::string* out, CIdSet& ids) {
  const size_t start = out->size();
  AppendInt32(out, ids.Total());
  // The walk position lives in the set, so an earlier, unfinished walk would otherwise cut this
  // one short.
  ids.Reset();
  int written = 0;
  for (int32_t id = ids.Next(); id != -1; id = ids.Next(), ++written) AppendInt32(out, id);
  // The count was written before the walk, so a mismatch would leave a block whose length
  // contradicts it.
  if (written == ids.Total()) return true;
  out->resize(start);
  return false;
}

bool AppendIdIndexBlock(std::string* out, int32_t countOffset, std::string_view name, CIdSet& ids) {
  if (!AppendCountedIds(out, ids)) return false;
  *out += IdIndexRecord(countOffset, name);
  return true;
}

Status IdIndexWriter::Fail(Status st) {
  failure_ = st;
  return st;
}

Status IdIndexWriter::WriteTable(std::string_view name, CIdSet& ids) {
  if (!failure_.ok()) return failure_;
  if (closed_) return Status::Error("cannot write id index " + path_ + ": it is already closed", EBADF);
  // Checked before the file is created and not kept as a failure: a refused name leaves the writer
  // usable.
  if (!FitsField(name, ix::kNameWidth))
    return Status::Error("cannot write id index " + path_ + ": table name \"" + std::string(name) +
                             "\" does not fit the 39 bytes a name may take",
                         EINVAL);
  if (file_ == nullptr) {
    Result<std::unique_ptr<OutputFile>> file = OutputFile::Create(path_);
    if (!file.ok()) return file.status();
    file_ = std::move(file.value());
    if (Status st = file_->Write(IdIndexHead(name)); !st.ok()) return Fail(st);
  }
  // Taken after the head is written. A first table of 3 ids fills 4 + 12 + 52 = 68 bytes from 56,
  // so the next count stands at 124.
  const int64_t count_at = file_->position();
  // Records hold the offset in 32 bits.
  if (count_at > INT32_MAX)
    return Fail(Status::Error("cannot write id index " + path_ + ": it would pass 2 GiB", EFBIG));
  std::string block;
  block.reserve(8 + 4 * static_cast<size_t>(ids.Total()) + ix::kRecordSize);
  if (!AppendIdIndexBlock(&block, static_cast<int32_t>(count_at), name, ids))
    return Fail(Status::Error("cannot write id index " + path_ + ": the ids of table " + std::string(name) +
                                  " changed while written",
                              EINVAL));
  if (Status st = file_->Write(block); !st.ok()) return Fail(st);
  return Status::Ok();
}

Status IdIndexWriter::Close() {
  if (closed_) return failure_;
  closed_ = true;
  if (file_ == nullptr) return failure_;
  Status st = file_->Close();
  // The file is closed even after a failed write, but the earlier failure is the one reported.
  if (!failure_.ok()) return failure_;
  if (!st.ok()) failure_ = st;
  return st;
}

}  // namespace kestrum
