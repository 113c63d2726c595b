#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/little_endian.h"

namespace kestrum::test {

// File contents written out by hand, to hold a writer to the exact bytes and
// to give a reader files damaged in one place.
class ByteBuilder final {
 public:
  ByteBuilder& Int(int32_t v) {
    AppendInt32(&bytes_, v);
    return *this;
  }
  // `text` followed by zero bytes up to `width`.
  ByteBuilder& Field(std::string_view text, size_t width) {
    std::string f(text);
    f.resize(width, '\0');
    bytes_ += f;
    return *this;
  }
  ByteBuilder& Zeros(size_t n) {
    bytes_.append(n, '\0');
    return *this;
  }
  ByteBuilder& Raw(std::string_view raw) {
    bytes_ += raw;
    return *this;
  }
  size_t size() const { return bytes_.size(); }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
};

// Overwrites the four bytes at `at` with `v`, little-endian.
inline void PutInt32At(std::string* bytes, size_t at, int32_t v) {
  std::string four;
  AppendInt32(&four, v);
  bytes->replace(at, 4, four);
}

// Writes `bytes` as the whole file at `path`.
inline void Spill(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

}  // namespace kestrum::test
