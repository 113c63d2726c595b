#pragma once

#include <sql.h>

#include <string>

namespace kestrum {

// The first diagnostic record that a driver keeps for a handle.
struct OdbcDiagnostic {
  int native_error = 0;
  std::string sql_state;
  std::string message;
};

// Reads the first diagnostic record of `handle` (of ODBC handle type
// `type`); an empty record when the driver holds none.
OdbcDiagnostic ReadDiagnostic(SQLSMALLINT type, SQLHANDLE handle);

// `text` with every occurrence of `secret` replaced by asterisks, so that a
// driver that echoes a password cannot put it into an error text.
std::string MaskSecret(std::string text, const std::string& secret);

}  // namespace kestrum
