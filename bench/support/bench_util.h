#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/table_list.h"

namespace kestrum::bench {

// A fresh working directory $KESTRUM_BENCH_WORK/NAME-PID (under /tmp when
// unset), made; KESTRUM_REGISTRY points into it unless already set.
std::string MakeWorkDir(const std::string& name);

// Writes odbcinst.ini (the Debian SQLite and PostgreSQL drivers) and
// odbc.ini holding `dataSources` into `dir`, and points unixODBC at them.
void WriteOdbcSetup(const std::string& dir, const std::string& dataSources);
// An odbc.ini section for a SQLite database file.
std::string SqliteDataSource(const std::string& name, const std::string& path);
// An odbc.ini section for `database` on the PostgreSQL server of
// KESTRUM_TEST_PG_PORT; empty when no server is set.
std::string PostgresDataSource(const std::string& name, const std::string& database);
// Whether scripts/bench started a PostgreSQL server.
bool HavePostgres();

// The seconds `work` took.
double Seconds(const std::function<void()>& work);
// The middle of `values` (the mean of the two middle ones for an even count).
double Median(std::vector<double> values);

struct Figures {
  double ours = 1e30;
  double base = 1e30;
};

// The best of `rounds` runs each of a baseline and of ours, each run after
// its own set-up (not timed): the machine is shared, and the best run is
// the one least disturbed. The two take turns, the baseline first in every
// other round, so that both meet the machine's changing load alike.
Figures BestInTurns(const std::function<void()>& baseSetup, const std::function<double()>& base,
                    const std::function<void()>& oursSetup, const std::function<double()>& ours, int rounds = 3);

// Prints one figure beside its baseline and the ratio, flagged when the
// ratio is above `goal`.
void Report(const std::string& label, double ours, double base, double goal);

// A job's database as the data layer reaches it, without the engine: its
// type, address (data source or file), registry key, id-index path and
// table list.
struct ExchangeNode {
  ExchangeNode(int databaseType, std::string address, std::string key, std::string index);
  int databaseType;
  std::string address;
  std::string key;
  std::string index;
  std::unique_ptr<CTableList> tables;
};

// The export or import on a connection made beforehand, as database id
// "01" (connecting is timed for neither): the seconds the work took.
// Throws when it fails.
double TimedExport(ExchangeNode& node, const std::string& file, const std::string& since);
double TimedImport(ExchangeNode& node, const std::string& file);

}  // namespace kestrum::bench
