/*
 * Measures an exchange in four stages that build on each other, each through BestInTurns with a
 * baseline beside it. The first export fills in the ids that the plain export then finds present,
 * the file left by the plain export feeds the import of new rows, and a second file made after an
 * update feeds the import of updates. BaselineOf wraps bare step functions into the timed calls
 * these stages expect. PeakMiB stands apart and measures memory in a child process.
 */
#include "support/exchange_rounds.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/registry_key.h"

namespace kestrum::bench {

ExchangeBaseline BaselineOf(const BareSteps& steps, const std::string& source, const std::string& target,
                            const std::string& file) {
  ExchangeBaseline b;
  // The lambdas copy the steps and addresses, because they are called after this function has
  // returned and its reference parameters may be gone.
  b.sourceExec = [steps, source](const std::string& sql) { steps.exec(source, sql); };
  b.targetExec = [steps, target](const std::string& sql) { steps.exec(target, sql); };
  b.giveIdsAndExport = [steps, source, file] {
    return Seconds([&] {
      steps.giveIds(source, "bench_base");
      steps.exportRows(source, "bench_base", file);
    });
  };
  b.exportRows = [steps, source, file] { return Seconds([&] { steps.exportRows(source, "bench_base", file); }); };
  b.importRows = [steps, target](bool updates) {
    return Seconds([&] { steps.importRows(target, "bench_base", updates ? 1 : 0, updates); });
  };
  return b;
}

void RunExchangeRounds(ExchangeNode& source, ExchangeNode& target, const std::string& filePrefix,
                       const std::string& since, const ExchangeBaseline& baseline) {
  const std::string file1 = filePrefix + "1.dat", file2 = filePrefix + "2.dat";
  auto exportTo = [&](const std::string& file) { return TimedExport(source, file, since); };
  auto importFrom = [&](const std::string& file) { return TimedImport(target, file); };
  auto report = [&](const char* what, const Figures& f, double goal) {
    Report(baseline.label + what, f.ours, f.base, goal);
  };
  auto nothing = [] {};

  // Clearing the ids before every run makes each round a first export again; without it only the
  // first round would have ids to give.
  Figures f = BestInTurns([&] { baseline.sourceExec("UPDATE bench_base SET VOREPL_ID = NULL"); },
                          baseline.giveIdsAndExport,
                          [&] { baseline.sourceExec("UPDATE bench SET VOREPL_ID = NULL"); },
                          [&] { return exportTo(file1); });
  report("first export (gives 100k ids)", f, 2.0);
  if (baseline.afterIds) baseline.afterIds();

  f = BestInTurns(nothing, baseline.exportRows, nothing, [&] { return exportTo(file1); }, baseline.exportRounds);
  report("export of 100k rows", f, 1.5);

  // Each round of an import counts the file as new.
  auto forgetFile = [&] {
    // Both the target's id index and the number stored under "01" outlive a run, so each import
    // round resets them.
    std::filesystem::remove(target.index);
    CRegistryKey(nullptr, target.key.c_str()).WriteInt(0, "01");
  };
  f = BestInTurns([&] { baseline.emptyTarget("bench_base"); }, [&] { return baseline.importRows(false); },
                  [&] {
                    baseline.emptyTarget("bench");
                    forgetFile();
                  },
                  [&] { return importFrom(file1); });
  report("import of 100k new rows", f, 1.5);

  baseline.sourceExec(baseline.updateSql);
  // This export is not measured; it only writes the changed rows to the second file, once, for all
  // the rounds below.
  exportTo(file2);
  // Each round finds the rows older than the file's.
  auto ageRows = [&](const char* table) {
    baseline.targetExec(std::string("UPDATE ") + table + " SET VOREPL_UPD = '2024-01-01 00:00:00'");
  };
  f = BestInTurns([&] { ageRows("bench_base"); }, [&] { return baseline.importRows(true); },
                  [&] {
                    ageRows("bench");
                    forgetFile();
                  },
                  [&] { return importFrom(file2); });
  report("import of 100k updates", f, 1.5);
}

double PeakMiB(const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start a process to measure memory");
  if (pid == 0) {
    try {
      work();
    } catch (...) {
      // _exit ends the child without running the parent's exit handlers or flushing its copied
      // output buffers, which would print pending text twice.
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the measured process failed");
  // Linux gives ru_maxrss in KiB, so 51200 becomes 50 MiB.
  return usage.ru_maxrss / 1024.0;
}

void ReportPeakMiB(double small, int smallRows, double large, int largeRows) {
  // The margin of half again plus 4 MiB absorbs noise: a small run of 20 MiB allows the large one
  // up to 34 MiB.
  std::printf("%-34s %8.1f MiB for %d rows, %8.1f MiB for %d rows%s\n", "export peak memory", small, smallRows,
              large, largeRows, large > small * 1.5 + 4 ? "   GROWS WITH THE ROWS" : "");
  std::fflush(stdout);
}

}  // namespace kestrum::bench
