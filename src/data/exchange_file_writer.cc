/*
 * Builds an exchange file strictly forward, never going back to patch a byte: the header, then per
 * table the columns, deleted ids and values, closed by a trailer that points back to the section's
 * start. stage_ records which call may come next and is tested before anything is written;
 * failure_ keeps the first refusal or write error for later calls to return. BeginSection stores
 * the start and since-time that EndSection puts into the trailer.
 */
#include "data/exchange_file_writer.h"

#include <cerrno>
#include <climits>

#include "data/id_index_writer.h"
#include "platform/little_endian.h"
#include "platform/text_field.h"

namespace kestrum {

namespace ef = exchange_format;

namespace {

// The header ends with one too, with kChainEnd as its start and no since-time. It takes 4 + 4 + 25
// + 3 = 36 bytes, which with version (4), database id (3) and sequence (4) makes the 47-byte
// header.
std::string Trailer(int32_t start, std::string_view since_time) {
  std::string t;
  AppendInt32(&t, ef::kEndMark);
  AppendInt32(&t, start);
  AppendField(&t, since_time, ef::kSinceTimeWidth);
  t.append(3, '\0');
  return t;
}

}  // namespace

Result<std::unique_ptr<ExchangeFileWriter>> ExchangeFileWriter::Create(const std::string& path) {
  // Not flushed to disk: only the send that exported the file reads it,
  // packing it through the page cache into a cabinet that is flushed before
  // it takes its name (a send removes a file left by an earlier one before
  // it exports). A crash before the cabinet is complete fails that send, and
  // the next one writes the file anew under a new sequence number, which is
  // on disk with the registry. A full disk is still reported, by the writes
  // here or by the flush of the cabinet beside the file.
  Result<std::unique_ptr<OutputFile>> file = OutputFile::Create(path, OutputFile::Sync::kNone);
  if (!file.ok()) return file.status();
  return std::unique_ptr<ExchangeFileWriter>(new ExchangeFileWriter(std::move(file.value())));
}

Status ExchangeFileWriter::Refuse(const std::string& what) {
  failure_ = Status::Error("cannot write exchange file " + path() + ": " + what, EINVAL);
  return failure_;
}

// The stored failure is looked at first, so the caller keeps hearing the original cause; a call
// out of order becomes such a failure itself.
Status ExchangeFileWriter::Expect(Stage stage, const char* call) {
  if (!failure_.ok()) return failure_;
  if (stage_ == stage) return Status::Ok();
  return Refuse(std::string(call) + " called out of order");
}

Status ExchangeFileWriter::Put(const std::string& bytes) {
  Status st = file_->Write(bytes);
  if (!st.ok()) failure_ = st;
  return st;
}

Status ExchangeFileWriter::WriteHeader(std::string_view database_id, uint32_t sequence) {
  if (Status st = Expect(Stage::kHeader, "WriteHeader"); !st.ok()) return st;
  if (!FitsField(database_id, ef::kDatabaseIdWidth))
    return Refuse("database id \"" + std::string(database_id) + "\" is longer than 2 bytes");
  std::string h;
  AppendInt32(&h, ef::kVersion);
  AppendField(&h, database_id, ef::kDatabaseIdWidth);
  AppendInt32(&h, static_cast<int32_t>(sequence));
  h += Trailer(ef::kChainEnd, "");
  stage_ = Stage::kBetweenSections;
  return Put(h);
}

Status ExchangeFileWriter::BeginSection(std::string_view table, const std::vector<ExchangeColumn>& columns,
                                        std::string_view since_time) {
  if (Status st = Expect(Stage::kBetweenSections, "BeginSection"); !st.ok()) return st;
  // The limits are tested before a byte is put out, so a refusal adds no part of this section to
  // the file.
  if (!FitsField(table, ef::kNameWidth))
    return Refuse("table name \"" + std::string(table) + "\" does not fit the 39 bytes a name may take");
  for (const ExchangeColumn& c : columns) {
    if (!FitsField(c.name, ef::kNameWidth))
      return Refuse("column name \"" + c.name + "\" of table " + std::string(table) +
                    " does not fit the 39 bytes a name may take");
  }
  if (!FitsField(since_time, ef::kSinceTimeWidth))
    return Refuse("since-time \"" + std::string(since_time) + "\" is longer than 24 bytes");
  if (columns.size() > static_cast<size_t>(INT32_MAX / ef::kColumnEntrySize))
    return Refuse("table " + std::string(table) + " has too many columns");
  // The trailer records the start in 32 bits.
  if (position() > INT32_MAX)
    return Refuse("the file would pass 2 GiB before the section of table " + std::string(table));
  // Taken before Put moves position(). Only the start must fit 32 bits, for the cast in
  // EndSection; the section itself may run past 2 GiB.
  section_start_ = position();
  table_ = table;
  since_time_ = since_time;
  column_count_ = columns.size();
  std::string s;
  AppendField(&s, table, ef::kNameWidth);
  AppendInt32(&s, static_cast<int32_t>(columns.size()));
  for (const ExchangeColumn& c : columns) {
    AppendField(&s, c.name, ef::kNameWidth);
    AppendInt32(&s, c.type);
  }
  stage_ = Stage::kColumnsWritten;
  return Put(s);
}

// Needed even for a table without deletions: the reader expects the count between columns and
// rows, and only this call opens the rows stage.
Status ExchangeFileWriter::WriteDeletedIds(CIdSet& ids) {
  if (Status st = Expect(Stage::kColumnsWritten, "WriteDeletedIds"); !st.ok()) return st;
  std::string s;
  if (!AppendCountedIds(&s, ids)) return Refuse("the deleted ids of table " + table_ + " changed while written");
  stage_ = Stage::kRows;
  value_in_row_ = 0;
  return Put(s);
}

Status ExchangeFileWriter::WriteLength(int32_t length) {
  // One test covers the usual case; Expect then sorts out the trouble in order: earlier failure,
  // wrong stage and, if it finds neither, no columns.
  if (stage_ != Stage::kRows || column_count_ == 0 || !failure_.ok()) {
    if (Status st = Expect(Stage::kRows, "WriteValue"); !st.ok()) return st;
    return Refuse("table " + table_ + " has no columns to hold a value");
  }
  char bytes[4];
  EncodeInt32(bytes, length);
  // With 3 columns the counter goes 1, 2, 0, so 0 means a row boundary, which EndSection requires.
  if (++value_in_row_ == column_count_) value_in_row_ = 0;
  Status st = file_->Write(std::string_view(bytes, sizeof bytes));
  if (!st.ok()) failure_ = st;
  return st;
}

Status ExchangeFileWriter::WriteValue(std::string_view bytes) {
  // Tested before the cast to 32 bits. An empty value writes the length 0 and no bytes, which the
  // reader keeps apart from NULL.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    if (!failure_.ok()) return failure_;
    return Refuse("a value of table " + table_ + " is larger than 2 GiB");
  }
  if (Status st = WriteLength(static_cast<int32_t>(bytes.size())); !st.ok()) return st;
  Status st = file_->Write(bytes);
  if (!st.ok()) failure_ = st;
  return st;
}

Status ExchangeFileWriter::WriteNull() { return WriteLength(ef::kNullLength); }

Status ExchangeFileWriter::EndSection() {
  if (Status st = Expect(Stage::kRows, "EndSection"); !st.ok()) return st;
  if (value_in_row_ != 0)
    return Refuse("the last row of table " + table_ + " has " + std::to_string(value_in_row_) + " of its " +
                  std::to_string(column_count_) + " values");
  stage_ = Stage::kBetweenSections;
  return Put(Trailer(static_cast<int32_t>(section_start_), since_time_));
}

// Allowed straight after WriteHeader too: a file without sections passes the reader's check. A
// second Close is refused, as the stage is then kClosed.
Status ExchangeFileWriter::Close() {
  if (Status st = Expect(Stage::kBetweenSections, "Close"); !st.ok()) return st;
  stage_ = Stage::kClosed;
  Status st = file_->Close();
  if (!st.ok()) failure_ = st;
  return st;
}

}  // namespace kestrum
