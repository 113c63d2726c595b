#pragma once

#include <span>
#include <string>
#include <vector>

#include "components/VoRas/pid_fd.h"
#include "components/VoRas/ppp_settings.h"

namespace kestrum {

// How a dial ended, in the order in which simultaneous reports count.
enum class DialOutcome {
  kConnected,     // pppd detached with the link up
  kDisconnected,  // the link went down, or pppd was ended by a signal
  kError,         // pppd reported a failure of the dial itself
  kCancelled,     // a cancel or stop request ended the wait
  kTimedOut,      // no report before the time-out
  kNotStarted,    // pppd could not be started or refused its options
};

// What one dial passes to pppd. The password never reaches pppd's command
// line or environment: it goes through the passwordfd plugin on a pipe.
struct DialRequest {
  std::string entry;
  // The user name as pppd gets it (DOMAIN\USER when a domain is set); none
  // when empty, so that the peers entry's own user name holds.
  std::string user;
  // None when empty, so that pppd's secrets files hold.
  std::string password;
};

// The descriptor number at which pppd reads the password.
inline constexpr int kPasswordFd = 3;

// pppd's arguments for `request`, its path first: "call ENTRY" (or "file
// PATH" when the peers directory is not pppd's own), "linkname ENTRY",
// "updetach", then the user name and the passwordfd plugin when given.
std::vector<std::string> PppdArguments(const PppSettings& settings, const DialRequest& request);

// What a pppd exit status (as waitpid reports it) says about the dial.
DialOutcome OutcomeOfExit(int wait_status);

// Runs one dial of `request`: starts pppd and waits until it detaches with
// the link up, reports a failure, one of `wake_fds` turns readable (a
// cancel or stop request) or `timeout_ms` pass. On kConnected, *link holds
// the pppd that serves the link. On every other outcome the pppd this dial
// started is ended (and its link, should it have come up meanwhile), and
// nothing else: another dial's link is never touched.
DialOutcome RunDial(const PppSettings& settings, const DialRequest& request, int timeout_ms,
                    std::span<const int> wake_fds, PidFd* link);

}  // namespace kestrum
