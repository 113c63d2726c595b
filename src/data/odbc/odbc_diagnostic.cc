#include "data/odbc/odbc_diagnostic.h"

#include <vector>

namespace kestrum {

OdbcDiagnostic ReadDiagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  OdbcDiagnostic d;
  if (handle == SQL_NULL_HANDLE) return d;
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  std::vector<SQLCHAR> message(512);
  SQLRETURN rc = SQLGetDiagRec(type, handle, 1, state, &native, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
  if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
    // The driver's message was longer than the first buffer: read it whole.
    message.resize(static_cast<size_t>(length) + 1);
    rc = SQLGetDiagRec(type, handle, 1, state, &native, message.data(),
                       static_cast<SQLSMALLINT>(message.size()), &length);
  }
  if (!SQL_SUCCEEDED(rc)) return d;
  d.native_error = native;
  d.sql_state = reinterpret_cast<const char*>(state);
  d.message = reinterpret_cast<const char*>(message.data());
  // Drivers end some messages with a line feed; it only breaks log lines.
  while (!d.message.empty() && (d.message.back() == '\n' || d.message.back() == '\r')) d.message.pop_back();
  return d;
}

std::string MaskSecret(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 8))
    text.replace(at, secret.size(), "********");
  return text;
}

}  // namespace kestrum
