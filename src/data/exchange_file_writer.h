#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/exchange_format.h"
#include "data/id_set.h"
#include "platform/output_file.h"
#include "platform/status.h"

namespace kestrum {

// Writes one exchange file: WriteHeader once, then per table BeginSection,
// WriteDeletedIds, the rows' values (WriteValue or WriteNull, column by
// column) and EndSection; then Close. Calls out of that order, texts that do
// not fit their fields and disk failures are refused with a Status, and after
// a failure every later call answers it again.
class ExchangeFileWriter final {
 public:
  // Creates `path` anew, replacing a file there; writes nothing yet.
  [[nodiscard]] static Result<std::unique_ptr<ExchangeFileWriter>> Create(const std::string& path);

  // Writes the 47-byte header: version, `database_id` (at most 2 bytes) and
  // the sequence number of this file.
  [[nodiscard]] Status WriteHeader(std::string_view database_id, uint32_t sequence);

  // Starts the section of `table` with its column entries; `since_time` goes
  // into the section's trailer. Names must be under 40 bytes and the
  // since-time under 25, without zero bytes: they are refused, never cut.
  [[nodiscard]] Status BeginSection(std::string_view table, const std::vector<ExchangeColumn>& columns,
                      std::string_view since_time);

  // Writes the deleted-id count and the ids that a walk of `ids` gives.
  [[nodiscard]] Status WriteDeletedIds(CIdSet& ids);

  // Writes the next value of the current row: its bytes, or NULL.
  [[nodiscard]] Status WriteValue(std::string_view bytes);
  [[nodiscard]] Status WriteNull();

  // Ends the section with its trailer; refused inside a row.
  [[nodiscard]] Status EndSection();

  // Writes everything out and closes the file, without flushing it to disk
  // (the cabinet that carries it is); refused while a section is open.
  [[nodiscard]] Status Close();

  const std::string& path() const { return file_->path(); }
  // The offset at which the next byte will be written.
  int64_t position() const { return file_->position(); }

 private:
  enum class Stage { kHeader, kBetweenSections, kColumnsWritten, kRows, kClosed };

  explicit ExchangeFileWriter(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}
  [[nodiscard]] Status Refuse(const std::string& what);
  [[nodiscard]] Status Expect(Stage stage, const char* call);
  [[nodiscard]] Status Put(const std::string& bytes);
  [[nodiscard]] Status WriteLength(int32_t length);

  std::unique_ptr<OutputFile> file_;
  Stage stage_ = Stage::kHeader;
  Status failure_;
  std::string table_;
  std::string since_time_;
  int64_t section_start_ = 0;
  size_t column_count_ = 0;
  size_t value_in_row_ = 0;
};

}  // namespace kestrum
