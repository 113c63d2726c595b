#pragma once

#include <ctime>

namespace kestrum::test {

// Local time `y-mo-d h:mi:s` as seconds since the epoch, summer time as the
// zone has it on that day.
std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s);

}  // namespace kestrum::test
