#include "data/odbc/odbc_data_sources.h"

#include <sql.h>
#include <sqlext.h>

namespace kestrum {

namespace {

// Frees the environment handle however the listing ends.
struct EnvHandle {
  SQLHENV handle = SQL_NULL_HENV;
  ~EnvHandle() {
    if (handle != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, handle);
  }
};

}  // namespace

Result<std::vector<OdbcDataSource>> ListOdbcDataSources() {
  EnvHandle env;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env.handle)))
    return Status::Error("the ODBC driver manager cannot be started (no environment handle)");
  if (!SQL_SUCCEEDED(SQLSetEnvAttr(env.handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
    return Status::Error("the ODBC driver manager refuses ODBC version 3");
  std::vector<OdbcDataSource> sources;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    // Names are at most SQL_MAX_DSN_LENGTH; descriptions get ample room and
    // a longer one is cut by the driver manager, which is harmless here.
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
    SQLCHAR description[512] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    const SQLRETURN rc = SQLDataSources(env.handle, direction, name, sizeof name, &nameLength, description,
                                        sizeof description, &descriptionLength);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return Status::Error("the ODBC data sources cannot be listed");
    sources.push_back({reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(description)});
    direction = SQL_FETCH_NEXT;
  }
  return sources;
}

}  // namespace kestrum
