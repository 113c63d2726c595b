#pragma once

#include <functional>
#include <string>

#include "support/bench_util.h"

namespace kestrum::bench {

// What an exchange bench supplies for its database: the statements of the
// set-up between rounds and the bare baseline of each measurement. The
// rounds work on two tables of the same layout on each side: "bench" for
// ours, "bench_base" for the baseline.
struct ExchangeBaseline {
  // Printed before each figure's name ("SQLite " or empty).
  std::string label;
  // Runs a statement on the source's or the target's database.
  std::function<void(const std::string& sql)> sourceExec;
  std::function<void(const std::string& sql)> targetExec;
  // The timed baselines: giving every row of bench_base its id and
  // exporting it, exporting it alone, importing its rows new or as updates
  // (the rows of the source's update statement) into the target's bench_base.
  std::function<double()> giveIdsAndExport;
  std::function<double()> exportRows;
  std::function<double(bool updates)> importRows;
  // Empties `table` of the target for a round of new rows.
  std::function<void(const std::string& table)> emptyTarget;
  // Changes every row of the source's bench for the import of updates.
  std::string updateSql;
  // Runs after the first export's rounds (say, to clean up dead rows); may be empty.
  std::function<void()> afterIds;
  // Rounds of the plain export, which is short and varies most.
  int exportRounds = 3;
};

// The bare steps of a bench whose baseline opens the database named by an
// address (a file or a database name) anew in each step.
struct BareSteps {
  void (*giveIds)(const std::string& address, const std::string& table);
  void (*exportRows)(const std::string& address, const std::string& table, const std::string& file);
  // `version` 0 carries the rows as filled, 1 as changed by the update.
  void (*importRows)(const std::string& address, const std::string& table, int version, bool updates);
  std::function<void(const std::string& address, const std::string& sql)> exec;
};
// The baseline of `steps` from the database at `source` (exporting to
// `file`) to the one at `target`; the target's empty table and the update
// statement are left to fill in.
ExchangeBaseline BaselineOf(const BareSteps& steps, const std::string& source, const std::string& target,
                            const std::string& file);

// Takes the four measurements of an exchange between `source` and `target`
// (the first export, giving 100k ids; the export; the import of 100k new
// rows; the import of 100k updates), each in turns with its baseline, and
// prints them with their goals. Exchange files go to `filePrefix` + "1.dat"
// and "2.dat". Throws when a run fails.
void RunExchangeRounds(ExchangeNode& source, ExchangeNode& target, const std::string& filePrefix,
                       const std::string& since, const ExchangeBaseline& baseline);

// The peak memory, in MiB, of `work` run in a child process of its own;
// throws when it fails (throws or exits otherwise than with 0).
double PeakMiB(const std::function<void()>& work);
// Prints the export's peak memory for a small and a large table, flagged
// when it grows with the rows.
void ReportPeakMiB(double small, int smallRows, double large, int largeRows);

}  // namespace kestrum::bench
