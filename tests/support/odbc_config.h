#pragma once

#include <map>
#include <mutex>
#include <string>

#include "support/temp_dir.h"

namespace kestrum::test {

// The library paths of Debian's ODBC drivers.
extern const char kSqliteDriverPath[];
extern const char kPostgresDriverPath[];

// Private unixODBC configuration for one test process: odbcinst.ini and
// odbc.ini in a temporary directory, named by ODBCSYSINI and ODBCINI, so
// that tests register drivers and data sources without touching /etc.
class OdbcConfig final {
 public:
  // The process's configuration, made on first use (before any connection).
  static OdbcConfig& Get();

  // Adds (or replaces) data source `name` with `attributes` (key to value).
  void AddDataSource(const std::string& name, const std::map<std::string, std::string>& attributes);
  void RemoveDataSource(const std::string& name);
  // Adds a data source for the SQLite database file `database` whose driver
  // writes each statement it runs into `trace`, with the attributes `more`;
  // answers its name, one never used before in this process (the driver
  // manager may still hold an older odbc.ini's entry of a name).
  std::string AddTracedSqliteSource(const std::string& database, const std::string& trace,
                                    const std::map<std::string, std::string>& more = {});
  const std::string& directory() const { return dir_.path(); }

 private:
  OdbcConfig();
  ~OdbcConfig();
  void WriteDataSources();

  std::mutex mutex_;
  TempDir dir_;
  std::map<std::string, std::map<std::string, std::string>> sources_;
  int traced_ = 0;
};

}  // namespace kestrum::test
