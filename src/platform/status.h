#pragma once

#include <string>
#include <utility>

namespace kestrum {

// The text strerror gives for errno value `err`, safe to call from any thread.
std::string ErrnoText(int err);

// The outcome of an operation that can fail: success, or a message a user
// can act on with the errno (or other numeric code) that caused it.
class Status final {
 public:
  // Success.
  Status() = default;

  static Status Ok() { return Status(); }
  // A failure described by `message`; `code` is an errno value or 0.
  static Status Error(std::string message, int code = 0) {
    return Status(std::move(message), code == 0 ? -1 : code);
  }
  // A failure of `what` caused by errno value `err`: "what: strerror(err)".
  static Status FromErrno(const std::string& what, int err);

  bool ok() const { return code_ == 0; }
  explicit operator bool() const { return ok(); }
  // errno value, -1 for a failure without one, 0 for success.
  int code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(std::string message, int code) : message_(std::move(message)), code_(code) {}

  std::string message_;
  int code_ = 0;
};

// A value or the Status that explains why there is none.
template <typename T>
class Result final {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Status status) : status_(std::move(status)) {}  // NOLINT

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T& operator*() { return value_; }
  T* operator->() { return &value_; }

 private:
  T value_{};
  Status status_;
};

}  // namespace kestrum
