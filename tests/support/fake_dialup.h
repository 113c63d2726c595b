#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kestrum::test {

// A dial-up set-up for tests: points the dial-up connection's settings (in
// the current registry store) at `pppd` (the real one or the stand-in
// fake_pppd), a peers directory and a run directory of its own, and ends
// every link left running when it goes.
class FakeDialup final {
 public:
  explicit FakeDialup(const std::string& pppd);
  ~FakeDialup();
  FakeDialup(const FakeDialup&) = delete;
  FakeDialup& operator=(const FakeDialup&) = delete;

  // Writes the peers entry `entry` with `lines` (see fake_pppd), adding the
  // stand-in's run directory and record file.
  void AddPeer(const std::string& entry, const std::vector<std::string>& lines);
  // The lines fake_pppd recorded for `entry`, every run appended.
  std::vector<std::string> Record(const std::string& entry) const;
  // The pids of the runs of `entry`, in order.
  std::vector<pid_t> Runs(const std::string& entry) const;
  // The pid file of link `entry`.
  std::string PidFile(const std::string& entry) const;
  // The pid the link's pid file names, 0 when there is none.
  pid_t LinkPid(const std::string& entry) const;

  const std::string& peers_dir() const { return peers_dir_; }
  const std::string& run_dir() const { return run_dir_; }

 private:
  TempDir dir_;
  std::string peers_dir_;
  std::string run_dir_;
};

// Whether process `pid` exists and has not ended (a zombie has ended).
bool ProcessAlive(pid_t pid);

}  // namespace kestrum::test
