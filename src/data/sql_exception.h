#pragma once

#include <exception>
#include <string>

namespace kestrum {

// A failed ODBC call as the driver described it: its native error, its
// five-character SQL state and its message. Thrown by value.
class CSQLException final : public std::exception {
 public:
  CSQLException(int nativeError, std::string sqlState, std::string message)
      : native_error_(nativeError), sql_state_(std::move(sqlState)), message_(std::move(message)) {}

  int NativeError() const { return native_error_; }
  const std::string& SqlState() const { return sql_state_; }
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int native_error_;
  std::string sql_state_;
  std::string message_;
};

}  // namespace kestrum
