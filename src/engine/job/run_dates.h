#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace kestrum {

// The run dates a job keeps under its registry key.
// The start of the job's last export whose cabinet was placed.
inline constexpr char kLastDate[] = "LastDate";
// The since-time of the job's next export.
inline constexpr char kLastSuccDate[] = "LastSuccDate";
// A master's "LastSuccDate" to be, set by the files a receive applies and
// made the since-time when the receive ends; empty when there is none.
inline constexpr char kPendingSuccDate[] = "PendingSuccDate";
// What a missing run date counts as.
inline constexpr char kNoRunDate[] = "1990-01-01 01:01:01";

// `when` as local time in the run-date form "%4d-%02d-%02d %02d:%02d:%02d".
std::string FormatRunDate(std::time_t when);

// True when `text` has exactly the run-date form with a valid date (the day
// within its month, the year from 1000 on) and time; texts in that form
// compare in time order byte by byte.
bool IsRunDate(std::string_view text);

}  // namespace kestrum
