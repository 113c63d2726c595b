#pragma once

#include <string>
#include <vector>

namespace kestrum::test {

// A user job of a test job set: "Write Log" actions only, which run without
// databases or components.
struct TestJob {
  int id = 1001;
  std::string name = "My job";
  int writeLogActions = 2;
  std::string localDir;  // the exchange directory, ending in "/"
};

// Writes a job set document with `jobs` to `path`; fails the test on error.
void WriteJobSet(const std::string& path, const std::vector<TestJob>& jobs);

}  // namespace kestrum::test
