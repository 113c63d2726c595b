/*
 * Maps a whole exchange file and walks it once from front to back before a caller gets the reader:
 * the header, then section after section to the last byte. Check copies out the names, types and
 * since-times and records where each section's deleted ids and rows lie in the mapping.
 * ExchangeSection and ExchangeRowCursor later read those bytes in place without bounds tests of
 * their own, so they depend on the check having passed and on the reader staying alive.
 */
#include "data/exchange_file_reader.h"

#include <cstring>

#include "platform/little_endian.h"
#include "platform/text_field.h"

namespace kestrum {

namespace ef = exchange_format;

namespace {

// Reads fixed-size pieces forward through the mapped bytes; every read first
// checks that the bytes are there.
class Scanner final {
 public:
  Scanner(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  size_t pos() const { return pos_; }
  size_t left() const { return size_ - pos_; }
  const unsigned char* here() const { return data_ + pos_; }
  // Int, Text and Skip move on unchecked, so a caller asks this or compares with left() first.
  // Comparing with what is left, not with pos_ + n, cannot overflow, and keeping pos_ at or below
  // size_ keeps left() from wrapping.
  bool Has(size_t n) const { return n <= left(); }
  void Skip(size_t n) { pos_ += n; }
  int32_t Int() {
    int32_t v = ReadInt32(here());
    pos_ += 4;
    return v;
  }
  // A zero-terminated text in a field of `width` bytes; false when the
  // field has no zero byte.
  bool Text(size_t width, std::string* out) {
    const unsigned char* p = here();
    pos_ += width;
    // Tested before the text is taken, so a field without an end is refused and *out stays as it
    // was; pos_ has moved past the field either way.
    if (std::memchr(p, '\0', width) == nullptr) return false;
    *out = FieldText(reinterpret_cast<const char*>(p), width);
    return true;
  }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// The row count, not the end mark, stops the walk, so at_ never reads the trailer as a value.
// Check let no negative length but the NULL mark through, hence a negative one means NULL. A row
// of a 3-byte value and a NULL moves at_ by 4 + 3 + 4 = 11 bytes.
bool ExchangeRowCursor::Next(std::vector<ExchangeValue>* row) {
  row->clear();
  if (rows_left_ <= 0) return false;
  --rows_left_;
  for (size_t i = 0; i < columns_; ++i) {
    int32_t length = ReadInt32(at_);
    at_ += 4;
    if (length < 0) {
      row->emplace_back(std::nullopt);
    } else {
      row->emplace_back(std::string_view(reinterpret_cast<const char*>(at_), static_cast<size_t>(length)));
      at_ += length;
    }
  }
  return true;
}

std::vector<int32_t> ExchangeSection::DeletedIds() const {
  std::vector<int32_t> ids;
  ids.reserve(static_cast<size_t>(deleted_count_));
  for (int32_t i = 0; i < deleted_count_; ++i) ids.push_back(ReadInt32(deleted_ids_ + 4 * static_cast<size_t>(i)));
  return ids;
}

Result<std::unique_ptr<ExchangeFileReader>> ExchangeFileReader::Open(const std::string& path) {
  Result<std::unique_ptr<MappedFile>> file = MappedFile::Open(path);
  if (!file.ok()) return file.status();
  std::unique_ptr<ExchangeFileReader> reader(new ExchangeFileReader(std::move(file.value())));
  if (Status st = reader->Check(); !st.ok()) return st;
  return reader;
}

Status ExchangeFileReader::Check() {
  Scanner in(file_->data(), file_->size());
  // Captured by reference: the steps set it to the start of the piece about to be read, so the
  // message names that place and not where the scanner stopped.
  size_t error_at = 0;
  auto malformed = [&](const std::string& what) {
    return Status::Error(file_->path() + " is not a valid exchange file: " + what + " (at offset " +
                             std::to_string(error_at) + ")",
                         kMalformed);
  };

  if (!in.Has(ef::kHeaderSize))
    return malformed("it is " + std::to_string(file_->size()) + " bytes, shorter than the " +
                     std::to_string(ef::kHeaderSize) + "-byte header");
  version_ = in.Int();
  error_at = in.pos();
  if (!in.Text(ef::kDatabaseIdWidth, &database_id_)) return malformed("the sender's database id has no end");
  sequence_ = static_cast<uint32_t>(in.Int());
  error_at = in.pos();
  if (in.Int() != ef::kEndMark) return malformed("the header does not end with a trailer");
  if (in.Int() != ef::kChainEnd) return malformed("the header's trailer does not end the chain of sections");
  in.Skip(ef::kTrailerSize - 8);

  while (in.left() > 0) {
    const size_t start = in.pos();
    ExchangeSection section;
    section.offset_ = static_cast<int64_t>(start);
    error_at = start;
    // A trailer holds its section's start in 32 bits, so a later start could not be confirmed
    // below.
    if (start > static_cast<size_t>(INT32_MAX)) return malformed("a section starts beyond 2 GiB");
    if (!in.Has(ef::kSectionHeaderSize)) return malformed("the file ends inside a section header");
    if (!in.Text(ef::kNameWidth, &section.name_)) return malformed("a table name has no end");
    const std::string where = "in the section of table " + Quoted(section.name_) + ", ";
    error_at = in.pos();
    int32_t n = in.Int();
    // Tested before the reserve, so a damaged count cannot ask for a huge allocation.
    if (n < 0 || static_cast<uint64_t>(n) * ef::kColumnEntrySize > in.left())
      return malformed(where + "the column count " + std::to_string(n) + " does not fit the " +
                       std::to_string(in.left()) + " bytes left");
    section.columns_.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      error_at = in.pos();
      ExchangeColumn column;
      if (!in.Text(ef::kNameWidth, &column.name)) return malformed(where + "a column name has no end");
      column.type = in.Int();
      section.columns_.push_back(std::move(column));
    }
    error_at = in.pos();
    if (!in.Has(4)) return malformed(where + "the file ends before the deleted-id count");
    int32_t d = in.Int();
    // Widened to 64 bits first: 1,073,741,824 ids times 4 would wrap to 0 in 32 bits and pass.
    if (d < 0 || static_cast<uint64_t>(d) * 4 > in.left())
      return malformed(where + "the deleted-id count " + std::to_string(d) + " does not fit the " +
                       std::to_string(in.left()) + " bytes left");
    section.deleted_count_ = d;
    section.deleted_ids_ = in.here();
    in.Skip(static_cast<size_t>(d) * 4);

    section.rows_ = in.here();
    const size_t columns = static_cast<size_t>(n);
    uint64_t values = 0;
    // The file stores no row count: lengths are followed until the end mark, and the values
    // counted on the way give the rows. With 3 columns, 6 values make 2 rows, while 7 leave a
    // remainder of 1 and are refused.
    for (;;) {
      error_at = in.pos();
      if (!in.Has(4)) return malformed(where + "the file ends before the section's trailer: it is cut off");
      int32_t length = in.Int();
      if (length == ef::kEndMark) break;
      if (columns == 0) return malformed(where + "a value stands where a table without columns ends");
      if (length == ef::kNullLength) {
        ++values;
        continue;
      }
      if (length < 0) return malformed(where + "a value has the length " + std::to_string(length));
      if (static_cast<size_t>(length) > in.left())
        return malformed(where + "a value of " + std::to_string(length) +
                         " bytes runs past the end of the file: it is cut off or damaged");
      in.Skip(static_cast<size_t>(length));
      ++values;
    }
    if (columns > 0 && values % columns != 0)
      return malformed(where + "the trailer's mark stands inside a row: it is cut off");
    section.row_count_ = columns == 0 ? 0 : static_cast<int64_t>(values / columns);

    if (!in.Has(ef::kTrailerSize - 4)) return malformed(where + "the file ends inside the section's trailer");
    int32_t points_to = in.Int();
    // The first section starts right behind the 47-byte header, so its trailer must hold 47.
    if (points_to < 0 || static_cast<size_t>(points_to) != start)
      return malformed(where + "the trailer points to offset " + std::to_string(points_to) +
                       ", not to its section's start " + std::to_string(start));
    error_at = in.pos();
    if (!in.Text(ef::kSinceTimeWidth, &section.since_time_)) return malformed(where + "the since-time has no end");
    in.Skip(3);
    sections_.push_back(std::move(section));
  }
  return Status::Ok();
}

const ExchangeSection* ExchangeFileReader::FindSection(std::string_view table) const {
  // Each trailer names the start of its own section, which follows the
  // previous trailer: the walk back from the end meets the sections last
  // first, as Check confirmed.
  for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
    // The pointer leads into sections_, which does not change after Check, so it holds as long as
    // the reader.
    if (it->name_ == table) return &*it;
  }
  return nullptr;
}

}  // namespace kestrum
