/*
 * Turns job-set fields into one byte string and back. Writers append to `data_`; readers check the
 * bytes left before they move `pos_`, so a read that runs out of bytes leaves the position and the
 * caller's value alone. The first failure is kept in `status_` and makes later reads answer false
 * or 0, so callers may read a run of fields and test failed() once.
 */
#include "engine/record/state_stream.h"

#include <cstring>

#include "platform/file_util.h"
#include "platform/little_endian.h"
#include "platform/text_field.h"

namespace kestrum {

namespace {
// Far above any real job set; stops a wrong path from filling memory.
constexpr size_t kMaxDocumentBytes = 256u << 20;
}  // namespace

size_t CStateStream::Write(const void* buf, size_t n) {
  data_.append(static_cast<const char*>(buf), n);
  return n;
}

size_t CStateStream::Read(void* buf, size_t n) {
  if (failed()) return 0;
  if (n > left()) {
    // With 3 bytes left and 8 asked for, nothing is copied and the text says the document ends 3
    // bytes into a field of 8.
    Fail("the document ends " + std::to_string(left()) + " bytes into a field of " +
         std::to_string(n));
    return 0;
  }
  std::memcpy(buf, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

void CStateStream::WriteInt(int32_t value) { AppendInt32(&data_, value); }

void CStateStream::WriteText(std::string_view text, size_t width) { AppendField(&data_, text, width); }

void CStateStream::WriteField(const char* field, size_t width) {
  WriteText(FieldText(field, width), width);
}

bool CStateStream::ReadInt(int32_t* value, const char* what) {
  if (failed()) return false;
  if (left() < 4) {
    Fail(std::string("the document ends inside ") + what);
    return false;
  }
  *value = ReadInt32(reinterpret_cast<const unsigned char*>(data_.data() + pos_));
  pos_ += 4;
  return true;
}

bool CStateStream::ReadField(char* field, size_t width, const char* what) {
  if (failed()) return false;
  if (left() < width) {
    Fail(std::string("the document ends inside ") + what);
    return false;
  }
  if (width > 0) CopyToField(field, width, FieldText(data_.data() + pos_, width));
  pos_ += width;
  return true;
}

bool CStateStream::ReadText(std::string* text, size_t width, const char* what) {
  // Read as ReadField reads, so a text read and written back stays the same.
  std::string field(width, '\0');
  if (!ReadField(field.data(), width, what)) return false;
  *text = FieldText(field.data(), width);
  return true;
}

bool CStateStream::CheckCount(int32_t count, size_t min_size, const char* what) {
  return CheckCountAt(count, min_size, what, pos_);
}

bool CStateStream::ReadCount(int32_t* count, size_t min_size, const char* what) {
  // Taken before the read moves on, so a bad count at byte 40 is reported at 40, not 44.
  size_t at = pos_;
  return ReadInt(count, what) && CheckCountAt(*count, min_size, what, at);
}

bool CStateStream::CheckCountAt(int32_t count, size_t min_size, const char* what, size_t at) {
  if (failed()) return false;
  if (count < 0) {
    FailAt(std::string(what) + " is negative (" + std::to_string(count) + ")", at);
    return false;
  }
  // Divides instead of multiplying, so a huge count cannot overflow: with 100 bytes left and
  // 28-byte entries, 3 pass and 4 fail. A `min_size` of 0 skips the test.
  if (min_size > 0 && static_cast<size_t>(count) > left() / min_size) {
    FailAt(std::string(what) + " is " + std::to_string(count) + ", more than the " +
               std::to_string(left()) + " bytes left can hold",
           at);
    return false;
  }
  return true;
}

void CStateStream::Fail(const std::string& why) { FailAt(why, pos_); }

void CStateStream::FailAt(const std::string& why, size_t at) {
  if (!failed()) status_ = Status::Error(why + " at byte " + std::to_string(at));
}

Status CStateStream::SaveToFile(const std::string& path) const {
  return WriteFileAtomically(path, data_, 0600);
}

Result<CStateStream> CStateStream::LoadFromFile(const std::string& path) {
  Result<std::string> bytes = ReadWholeFile(path, kMaxDocumentBytes);
  if (!bytes.ok()) return bytes.status();
  // The stream starts at byte 0 with `version` still 110; reading the document's version is left
  // to the caller.
  return CStateStream(std::move(*bytes));
}

}  // namespace kestrum
