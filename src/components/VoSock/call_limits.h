#pragma once

#include <chrono>
#include <cstdint>

namespace kestrum {

// What bounds one call of the FTP client, whatever the server does: an
// overall deadline, moved on only by a transfer that keeps moving data, and
// the calling thread's stop request. Every wait of the call's sockets asks it.
class CallLimits final {
 public:
  using Clock = std::chrono::steady_clock;
  // A command's replies must all have come within this time.
  static constexpr int kDefaultBudgetMs = 60000;
  // A transfer earns more time only at this average rate.
  static constexpr uint64_t kMinBytesPerSecond = 4096;

  // Limits with the default budget, or the one named by the environment
  // variable KESTRUM_FTP_DEADLINE_MS (for tests).
  CallLimits();

  // Starts a call: its deadline is the budget from now.
  void StartCall();
  // Counts `bytes` more moved by the running transfer: the deadline becomes
  // the budget from the transfer's start plus the time those bytes take at
  // the least rate, never earlier than it was.
  void StartTransfer();
  void AddMoved(uint64_t bytes);

  // Milliseconds left until the deadline, 0 once it passed.
  int MsLeft() const;
  bool Passed() const { return MsLeft() == 0; }
  // True when the calling thread was asked to stop.
  bool StopRequested() const;
  int budget_ms() const { return budget_ms_; }

 private:
  int budget_ms_;
  Clock::time_point deadline_;
  Clock::time_point transfer_start_;
  uint64_t moved_ = 0;
};

}  // namespace kestrum
