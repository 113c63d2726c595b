#pragma once

#include <exception>
#include <string>

namespace kestrum {

// The data layer's error: what failed and why, and the number of the
// operation that raised it (1 connect, 11 giving ids, 12 opening the changed
// rows, 14 applying a section, 16 reading ids or writing rows). Thrown by
// value; the engine logs Text().
class CvoDBExp final : public std::exception {
 public:
  CvoDBExp(std::string text, int code) : text_(std::move(text)), code_(code) {}

  const std::string& Text() const { return text_; }
  int Code() const { return code_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
  int code_;
};

}  // namespace kestrum
