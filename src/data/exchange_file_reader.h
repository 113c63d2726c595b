#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/exchange_format.h"
#include "platform/mapped_file.h"
#include "platform/status.h"

namespace kestrum {

// One value of a row: its bytes, or nullopt for NULL. It points into the
// reader's mapping and lives as long as the reader.
using ExchangeValue = std::optional<std::string_view>;

// Walks the rows of one section, one row at a time.
class ExchangeRowCursor final {
 public:
  // Reads the next row into *row, one value per column; false after the last.
  bool Next(std::vector<ExchangeValue>* row);

 private:
  friend class ExchangeSection;
  ExchangeRowCursor(const unsigned char* at, int64_t rows, size_t columns)
      : at_(at), rows_left_(rows), columns_(columns) {}

  const unsigned char* at_;
  int64_t rows_left_;
  size_t columns_;
};

// A section of a checked exchange file: one table's columns, deleted ids,
// rows and since-time.
class ExchangeSection final {
 public:
  const std::string& name() const { return name_; }
  const std::vector<ExchangeColumn>& columns() const { return columns_; }
  // The ids the sender deleted, in the order written (ids of 0 or less
  // included, as they stand in the file).
  std::vector<int32_t> DeletedIds() const;
  int64_t RowCount() const { return row_count_; }
  ExchangeRowCursor Rows() const { return ExchangeRowCursor(rows_, row_count_, columns_.size()); }
  // The since-time of the export, from the section's trailer.
  const std::string& since_time() const { return since_time_; }
  // Offset of the section's header in the file.
  int64_t offset() const { return offset_; }

 private:
  friend class ExchangeFileReader;

  std::string name_;
  std::vector<ExchangeColumn> columns_;
  const unsigned char* deleted_ids_ = nullptr;
  int32_t deleted_count_ = 0;
  const unsigned char* rows_ = nullptr;
  int64_t row_count_ = 0;
  std::string since_time_;
  int64_t offset_ = 0;
};

// Reads an exchange file that a partner sent. Open checks the whole file,
// rows included, before anything of it can be used: every count, length and
// offset against the bytes there are, the names' zero bytes, the trailers'
// chain back to the header. A file that fails is refused as a whole, so a
// cut-off file applies nothing.
class ExchangeFileReader final {
 public:
  // Error code of a file that was read but is not a valid exchange file;
  // other codes are errno values of opening or reading it.
  static constexpr int kMalformed = EBADMSG;

  // Opens and checks `path`.
  [[nodiscard]] static Result<std::unique_ptr<ExchangeFileReader>> Open(const std::string& path);

  int32_t version() const { return version_; }
  // The sender's two-digit database id, as the header holds it.
  const std::string& database_id() const { return database_id_; }
  uint32_t sequence() const { return sequence_; }

  // The section of `table` (names compared exactly), found by walking the
  // trailers back from the end of the file, so the last of equal names;
  // null when the file holds none.
  const ExchangeSection* FindSection(std::string_view table) const;

  // Every section, in file order.
  const std::vector<ExchangeSection>& sections() const { return sections_; }

 private:
  explicit ExchangeFileReader(std::unique_ptr<MappedFile> file) : file_(std::move(file)) {}
  [[nodiscard]] Status Check();

  std::unique_ptr<MappedFile> file_;
  int32_t version_ = 0;
  std::string database_id_;
  uint32_t sequence_ = 0;
  std::vector<ExchangeSection> sections_;
};

}  // namespace kestrum
