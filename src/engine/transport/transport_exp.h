#pragma once

#include <string>
#include <utility>

namespace kestrum {

// A transport failure: the text the interchange logs after "ERROR : " and a
// code naming the failed step. Thrown by value.
class CvoTransportExp final {
 public:
  CvoTransportExp(std::string text, int code) : text_(std::move(text)), code_(code) {}

  const std::string& GetText() const { return text_; }
  int GetCode() const { return code_; }

 private:
  std::string text_;
  int code_;
};

}  // namespace kestrum
