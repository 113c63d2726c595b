#pragma once

#include <string_view>

namespace kestrum {

// A test hook for crash consistency: when the environment variable
// KESTRUM_TEST_CRASH_AT names `point` ("point", or "point#N" for its N-th
// pass in this process), the process ends there at once with exit status
// kCrashExitStatus, as if it had been killed: no destructor, no flush. Does
// nothing otherwise.
inline constexpr int kCrashExitStatus = 86;
void CrashPoint(std::string_view point);

}  // namespace kestrum
