/*
 * Sets up the benches and times the data layer. MakeWorkDir and WriteOdbcSetup hand their results
 * on through environment variables of the process, so they have to run before the first connection
 * that relies on them. TimedExport and TimedImport each open a new connection through Connected,
 * time the one transfer call with Seconds and turn an error code into an exception. BestInTurns
 * calls such timed functions alternately for two sides and keeps the lowest time of each, which
 * Report then prints as a ratio.
 */
#include "support/bench_util.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "data/backends/backend_registry.h"
#include "data/db_connection.h"
#include "data/db_link_info.h"

namespace kestrum::bench {

std::string MakeWorkDir(const std::string& name) {
  const char* w = std::getenv("KESTRUM_BENCH_WORK");
  std::string work = w && *w ? w : "/tmp";
  work += "/" + name + "-" + std::to_string(getpid());
  std::filesystem::create_directories(work);
  // A registry already named in the environment is kept; otherwise the process id in the path
  // gives each running bench its own.
  if (!std::getenv("KESTRUM_REGISTRY")) setenv("KESTRUM_REGISTRY", (work + "/registry.db").c_str(), 1);
  return work;
}

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteOdbcSetup(const std::string& dir, const std::string& dataSources) {
  // The two section names here are what the Driver lines of SqliteDataSource and
  // PostgresDataSource refer to, so a name changed in one place must change in the other.
  WriteFile(dir + "/odbcinst.ini",
            "[SQLite3]\nDriver=/usr/lib/" KESTRUM_LIBRARY_ARCH "/odbc/libsqlite3odbc.so\n\n"
            "[PostgreSQL Unicode]\nDriver=/usr/lib/" KESTRUM_LIBRARY_ARCH "/odbc/psqlodbcw.so\n");
  WriteFile(dir + "/odbc.ini", dataSources);
  // unixODBC takes ODBCSYSINI as the directory that holds odbcinst.ini, but ODBCINI as the path of
  // the file itself.
  setenv("ODBCSYSINI", dir.c_str(), 1);
  setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
}

std::string SqliteDataSource(const std::string& name, const std::string& path) {
  return "[" + name + "]\nDriver=SQLite3\nDatabase=" + path + "\n\n";
}

bool HavePostgres() {
  const char* port = std::getenv("KESTRUM_TEST_PG_PORT");
  return port && *port;
}

std::string PostgresDataSource(const std::string& name, const std::string& database) {
  // This check also guarantees that the getenv below does not give a null pointer to the string
  // concatenation.
  if (!HavePostgres()) return "";
  return "[" + name + "]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" +
         std::getenv("KESTRUM_TEST_PG_PORT") + "\nDatabase=" + database + "\n\n";
}

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  // The vector was passed by value, so sorting leaves the caller's order alone. For 4, 1, 3, 2 the
  // sorted middle pair is 2 and 3, and the answer is 2.5.
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Figures BestInTurns(const std::function<void()>& baseSetup, const std::function<double()>& base,
                    const std::function<void()>& oursSetup, const std::function<double()>& ours, int rounds) {
  // Both figures start at 1e30, so the first run of each side replaces them; with zero rounds they
  // would stay at that value.
  Figures best;
  auto runBase = [&] {
    baseSetup();
    best.base = std::min(best.base, base());
  };
  auto runOurs = [&] {
    oursSetup();
    best.ours = std::min(best.ours, ours());
  };
  for (int i = 0; i < rounds; ++i) {
    // Three rounds run as base, ours, ours, base, base, ours.
    if (i % 2 == 0) {
      runBase();
      runOurs();
    } else {
      runOurs();
      runBase();
    }
  }
  return best;
}

void Report(const std::string& label, double ours, double base, double goal) {
  // The flag needs a ratio strictly above the goal: 3.0 s against 2.0 s gives 1.50 and passes a
  // goal of 1.5.
  std::printf("%-44s %8.2f s   baseline %8.2f s   ratio %5.2f   (goal %.1f)%s\n", label.c_str(), ours, base,
              ours / base, goal, ours / base > goal ? "   ABOVE GOAL" : "");
  std::fflush(stdout);
}

ExchangeNode::ExchangeNode(int type, std::string addressText, std::string keyPath, std::string indexPath)
    : databaseType(type), address(std::move(addressText)), key(std::move(keyPath)), index(std::move(indexPath)) {
  Result<std::unique_ptr<CTableList>> list = CreateTableList(type);
  if (!list.ok()) throw std::runtime_error(list.status().message());
  tables = std::move(*list);
}

namespace {

std::unique_ptr<CDBConnection> Connected(ExchangeNode& node) {
  Result<std::unique_ptr<CDBConnection>> made = CreateDBConnection(node.databaseType);
  if (!made.ok()) throw std::runtime_error(made.status().message());
  std::unique_ptr<CDBConnection> conn = std::move(*made);
  const std::string user = node.databaseType == 1 ? "" : "postgres";
  if (conn->Connect(CDBLinkInfo(node.address, user, "")) != 0)
    throw std::runtime_error("cannot connect to " + node.address);
  // The node keeps ownership of its table list and lends the connection a bare pointer.
  conn->SetTableList(node.tables.get());
  std::strcpy(conn->DatabaseId, "01");
  return conn;
}

}  // namespace

double TimedExport(ExchangeNode& node, const std::string& file, const std::string& since) {
  // A send removes the exchange file of an earlier send before it exports,
  // so an export creates its file anew rather than cutting down the last.
  std::filesystem::remove(file);
  std::unique_ptr<CDBConnection> conn = Connected(node);
  int r = 0;
  // Only the transfer itself is inside the timed function; connecting, the error check and Close
  // stay outside the figure.
  double s = Seconds([&] { r = conn->TablesToFile(file.c_str(), node.index.c_str(), node.key.c_str(), since.c_str()); });
  if (r != 0) throw std::runtime_error("export: " + conn->LastError());
  conn->Close();
  return s;
}

double TimedImport(ExchangeNode& node, const std::string& file) {
  std::unique_ptr<CDBConnection> conn = Connected(node);
  int r = 0;
  double s = Seconds([&] { r = conn->FileToTables(file.c_str(), node.index.c_str(), node.key.c_str()); });
  if (r != 0) throw std::runtime_error("import: " + conn->LastError());
  conn->Close();
  return s;
}

}  // namespace kestrum::bench
