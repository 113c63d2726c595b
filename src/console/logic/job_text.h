#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::console {

// The counters a user job's tree item shows after its name.
struct JobCounters {
  int64_t executed = 0;  // runs since the job was last started
  int64_t inserted = 0;  // rows of its last import
  int64_t updated = 0;
  int64_t deleted = 0;
};

// "NAME (Executed=N, Rows Inserted=N, Updated=N, Deleted=N)", whole: neither
// a long name nor large counters are cut.
std::string FormatJobText(std::string_view name, const JobCounters& counters);

}  // namespace kestrum::console
