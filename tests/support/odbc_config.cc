/*
 * Keeps the driver manager's odbc.ini in step with a map of data sources held in memory. The
 * constructor writes the driver list once, and each later addition or removal changes the map and
 * rewrites odbc.ini as a whole under the mutex.
 */
#include "support/odbc_config.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/file_util.h"
#include "platform/status.h"

namespace kestrum::test {

// KESTRUM_LIBRARY_ARCH: the multiarch directory, such as x86_64-linux-gnu.
const char kSqliteDriverPath[] = "/usr/lib/" KESTRUM_LIBRARY_ARCH "/odbc/libsqlite3odbc.so";
const char kPostgresDriverPath[] = "/usr/lib/" KESTRUM_LIBRARY_ARCH "/odbc/psqlodbcw.so";

namespace {

// Written beside and renamed, so the driver manager never reads half a file.
void WriteConfigFile(const std::string& path, const std::string& text) {
  if (Status st = WriteFileAtomically(path, text, 0644); !st.ok()) throw std::runtime_error(st.message());
}

}  // namespace

OdbcConfig& OdbcConfig::Get() {
  // Made once even when threads race for it; if the constructor throws, the next call tries again.
  static OdbcConfig config;
  return config;
}

OdbcConfig::OdbcConfig() {
  // The section names here are what the data sources must give as their Driver.
  WriteConfigFile(directory() + "/odbcinst.ini", std::string("[SQLite3]\nDriver=") + kSqliteDriverPath +
                                              "\n\n[PostgreSQL Unicode]\nDriver=" + kPostgresDriverPath + "\n");
  WriteDataSources();
  // Set only after both files exist, so the variables never name a missing file.
  setenv("ODBCSYSINI", directory().c_str(), 1);
  setenv("ODBCINI", (directory() + "/odbc.ini").c_str(), 1);
}

OdbcConfig::~OdbcConfig() = default;

void OdbcConfig::AddDataSource(const std::string& name, const std::map<std::string, std::string>& attributes) {
  std::lock_guard<std::mutex> hold(mutex_);
  sources_[name] = attributes;
  WriteDataSources();
}

void OdbcConfig::RemoveDataSource(const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  sources_.erase(name);
  WriteDataSources();
}

std::string OdbcConfig::AddTracedSqliteSource(const std::string& database, const std::string& trace,
                                              const std::map<std::string, std::string>& more) {
  std::map<std::string, std::string> attributes = {
      {"Driver", "SQLite3"}, {"Database", database}, {"Timeout", "10000"}, {"TraceFile", trace}};
  // The caller's attributes win over the defaults: a "Timeout" in `more` replaces 10000.
  for (const auto& [key, value] : more) attributes[key] = value;
  std::string name;
  {
    // This lock must end before AddDataSource takes the same mutex, which is not recursive and
    // would deadlock.
    std::lock_guard<std::mutex> hold(mutex_);
    name = "kst_traced_" + std::to_string(getpid()) + "_" + std::to_string(++traced_);
  }
  AddDataSource(name, attributes);
  return name;
}

// Callers hold mutex_, except the constructor, whose object no other thread can know yet.
void OdbcConfig::WriteDataSources() {
  std::string text;
  for (const auto& [name, attributes] : sources_) {
    text += "[" + name + "]\n";
    for (const auto& [key, value] : attributes) text += key + "=" + value + "\n";
    text += "\n";
  }
  WriteConfigFile(directory() + "/odbc.ini", text);
}

}  // namespace kestrum::test
