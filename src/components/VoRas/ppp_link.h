#pragma once

#include <string>
#include <string_view>

#include "components/VoRas/pid_fd.h"
#include "components/VoRas/ppp_settings.h"

namespace kestrum {

// Whether `entry` may name a peers entry: a plain file name (no "/", not
// "." or "..", no leading "-" that pppd would read as an option) short
// enough for its pid file name.
bool IsPlainEntryName(std::string_view entry);

// The pid file pppd keeps while link `entry` is up: RUNDIR/ppp-ENTRY.pid.
std::string LinkPidFile(const PppSettings& settings, std::string_view entry);

// The running pppd that serves link `entry`, found from its pid file; an
// invalid PidFd when there is none. The process must still run and carry
// "linkname ENTRY" on its command line, so a stale file whose pid another
// program has taken names no link.
PidFd FindLink(const PppSettings& settings, const std::string& entry);

// When the process `pid` started, in clock ticks since boot; 0 when unknown.
unsigned long long ProcessStartTime(pid_t pid);

}  // namespace kestrum
