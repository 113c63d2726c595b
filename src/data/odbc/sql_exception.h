#pragma once

#include <string>

#include "platform/error.h"

namespace kestrum {

// A failed ODBC call as the driver described it: its native error, its
// five-character SQL state and its message. Thrown by value.
class CSQLException final : public KestrumError {
 public:
  CSQLException(int nativeError, std::string sqlState, std::string message)
      : KestrumError(Status::Error(std::move(message), nativeError)),
        native_error_(nativeError),
        sql_state_(std::move(sqlState)) {}

  int NativeError() const { return native_error_; }
  const std::string& SqlState() const { return sql_state_; }
  const std::string& Message() const { return status().message(); }

 private:
  int native_error_;
  std::string sql_state_;
};

}  // namespace kestrum
