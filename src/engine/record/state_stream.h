#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace kestrum {

// Reads or writes one whole job-set document: the version first, then 32-bit
// little-endian integers and character fields at their full width. The
// document comes from users and other machines, so every read is checked
// against the bytes left; the first failure is kept with the byte offset at
// which it happened, and later reads then fail too.
class CStateStream final {
 public:
  static constexpr int32_t kVersion = 110;

  // A stream to write, version 110.
  CStateStream() = default;
  // A stream that reads `bytes` (a whole document).
  explicit CStateStream(std::string bytes) : data_(std::move(bytes)) {}

  // The document's version: written from here, read into here.
  int32_t version = kVersion;

  // Appends `n` bytes; answers the number written.
  size_t Write(const void* buf, size_t n);
  // Reads `n` bytes; answers the number read. Fewer than `n` left: nothing is
  // read, 0 is answered and the stream fails.
  size_t Read(void* buf, size_t n);

  void WriteInt(int32_t value);
  // Writes a field of `width` bytes holding `text` (cut at a character
  // boundary to width-1 bytes, zero filler).
  void WriteText(std::string_view text, size_t width);
  // Writes a stored field: its text up to the first zero byte, then zero
  // filler, so stale bytes behind a shorter text (an old password) never
  // reach the file.
  void WriteField(const char* field, size_t width);

  // Reads an int; `what` names it in the failure text.
  bool ReadInt(int32_t* value, const char* what);
  // Reads a field of `width` bytes into `field`: the text up to the first
  // zero byte, then zeros (the filler carries nothing); a field without a
  // zero byte is cut to width-1 bytes.
  bool ReadField(char* field, size_t width, const char* what);
  // Reads a field of `width` bytes as text.
  bool ReadText(std::string* text, size_t width, const char* what);
  // Checks that `count` entries of at least `min_size` bytes each can still
  // follow; a negative count or one the bytes left cannot hold fails.
  bool CheckCount(int32_t count, size_t min_size, const char* what);
  // Reads a list's count and checks it as CheckCount does; a bad count is
  // reported at its own offset.
  bool ReadCount(int32_t* count, size_t min_size, const char* what);

  // Records a failure "<why> at byte <offset>" unless one is recorded.
  void Fail(const std::string& why);
  // As Fail, naming byte `at` (the start of the offending value).
  void FailAt(const std::string& why, size_t at);
  bool failed() const { return !status_.ok(); }
  const Status& status() const { return status_; }

  size_t offset() const { return pos_; }
  size_t left() const { return data_.size() - pos_; }
  // The bytes written so far (or the bytes being read).
  const std::string& bytes() const { return data_; }

  // Writes the bytes atomically to `path`, readable by its owner only
  // (documents hold passwords).
  Status SaveToFile(const std::string& path) const;
  // A stream reading the document at `path`.
  static Result<CStateStream> LoadFromFile(const std::string& path);

 private:
  bool CheckCountAt(int32_t count, size_t min_size, const char* what, size_t at);

  std::string data_;
  size_t pos_ = 0;
  Status status_;
};

}  // namespace kestrum
