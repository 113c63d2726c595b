#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::test {

// Builds expected document bytes by hand, independently of the writers:
// 32-bit little-endian ints and zero-filled fixed-width text fields.
class ByteBuilder final {
 public:
  ByteBuilder& Int(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return *this;
  }
  // `text` must fit: the builder never cuts.
  ByteBuilder& Text(std::string_view text, size_t width) {
    bytes_.append(text);
    bytes_.append(width - text.size(), '\0');
    return *this;
  }
  ByteBuilder& Zeros(size_t n) {
    bytes_.append(n, '\0');
    return *this;
  }
  ByteBuilder& Raw(std::string_view raw) {
    bytes_.append(raw);
    return *this;
  }
  size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Overwrites the four bytes at `at` with `v`, encoded as Int does: damages
// one count or offset of a built file.
inline void PutInt32At(std::string* bytes, size_t at, int32_t v) {
  bytes->replace(at, 4, ByteBuilder().Int(v).bytes());
}

}  // namespace kestrum::test
