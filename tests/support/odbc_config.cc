#include "support/odbc_config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace kestrum::test {

const char kSqliteDriverPath[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
const char kPostgresDriverPath[] = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  // Written beside and renamed, so the driver manager never reads half a file.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + tmp);
  }
  std::filesystem::rename(tmp, path);
}

}  // namespace

OdbcConfig& OdbcConfig::Get() {
  static OdbcConfig config;
  return config;
}

OdbcConfig::OdbcConfig() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrum-odbc-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  directory_ = buf.data();
  WriteFile(directory_ + "/odbcinst.ini", std::string("[SQLite3]\nDriver=") + kSqliteDriverPath +
                                              "\n\n[PostgreSQL Unicode]\nDriver=" + kPostgresDriverPath + "\n");
  WriteDataSources();
  setenv("ODBCSYSINI", directory_.c_str(), 1);
  setenv("ODBCINI", (directory_ + "/odbc.ini").c_str(), 1);
}

OdbcConfig::~OdbcConfig() {
  std::error_code ec;
  std::filesystem::remove_all(directory_, ec);
}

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

void OdbcConfig::WriteDataSources() {
  std::string text;
  for (const auto& [name, attributes] : sources_) {
    text += "[" + name + "]\n";
    for (const auto& [key, value] : attributes) text += key + "=" + value + "\n";
    text += "\n";
  }
  WriteFile(directory_ + "/odbc.ini", text);
}

}  // namespace kestrum::test
