#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/id_set.h"
#include "platform/output_file.h"
#include "platform/status.h"

namespace kestrum {

// Writes the id index of one export: the ids of each exported table, in
// export order. The file is created by the first WriteTable (a failed
// creation is tried again by the next call) and stays open until Close.
class IdIndexWriter final {
 public:
  explicit IdIndexWriter(std::string path) : path_(std::move(path)) {}

  // Appends the ids that a walk of `ids` gives as the block of table `name`
  // (under 40 bytes, no zero byte: refused, never cut).
  [[nodiscard]] Status WriteTable(std::string_view name, CIdSet& ids);

  // Writes everything out, flushes it to disk and closes the file; ok when
  // no table was written.
  [[nodiscard]] Status Close();

  // True once the file has been created.
  bool created() const { return file_ != nullptr; }
  bool closed() const { return closed_; }
  const std::string& path() const { return path_; }

 private:
  [[nodiscard]] Status Fail(Status st);

  std::string path_;
  std::unique_ptr<OutputFile> file_;
  bool closed_ = false;
  Status failure_;
};

// The start of an id index: the version and the first record, which names
// table `first`.
std::string IdIndexHead(std::string_view first);
// The record that ends the block of table `name` whose id count stands at
// `countOffset`.
std::string IdIndexRecord(int32_t countOffset, std::string_view name);

// Appends the id count of `ids`, then the ids a walk of them gives, as the
// id index and the exchange file store a table's ids. False, with `out` as
// it was, when the walk does not give Total() ids: the set changed while
// written.
bool AppendCountedIds(std::string* out, CIdSet& ids);
// Appends the block of table `name`, its count standing at `countOffset`:
// the counted ids and the record that ends them. False as AppendCountedIds.
bool AppendIdIndexBlock(std::string* out, int32_t countOffset, std::string_view name, CIdSet& ids);

}  // namespace kestrum
