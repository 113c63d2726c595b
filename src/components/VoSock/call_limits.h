#pragma once

#include <chrono>
#include <cstdint>

namespace kestrum {

// The overall deadline of one call of the FTP client, whatever the server
// does: a transfer moves it on only while it keeps moving data. Every wait
// of the call's sockets asks it (and the thread's stop request besides).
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
  int budget_ms() const { return budget_ms_; }

 private:
  int budget_ms_;
  Clock::time_point deadline_;
  Clock::time_point transfer_start_;
  uint64_t moved_ = 0;
};

}  // namespace kestrum
