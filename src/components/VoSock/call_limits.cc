/*
 * Keeps one deadline on the steady clock, so changes of the wall clock do not move it. The
 * constructor sets it to now, which MsLeft reads as passed, so StartCall or StartTransfer has to
 * run before the first wait.
 */
#include "components/VoSock/call_limits.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kestrum {

CallLimits::CallLimits() : budget_ms_(kDefaultBudgetMs), deadline_(Clock::now()) {
  if (const char* env = std::getenv("KESTRUM_FTP_DEADLINE_MS")) {
    int ms = 0;
    auto [end, ec] = std::from_chars(env, env + std::strlen(env), ms);
    if (ec == std::errc() && *end == '\0' && ms > 0) budget_ms_ = ms;
  }
}

void CallLimits::StartCall() { deadline_ = Clock::now() + std::chrono::milliseconds(budget_ms_); }

void CallLimits::StartTransfer() {
  transfer_start_ = Clock::now();
  moved_ = 0;
  deadline_ = transfer_start_ + std::chrono::milliseconds(budget_ms_);
}

void CallLimits::AddMoved(uint64_t bytes) {
  moved_ += bytes;
  // At 4096 bytes a second, 8192 bytes earn 2000 ms; with the default budget the deadline is then
  // 62 seconds after the transfer's start.
  auto earned = std::chrono::milliseconds(moved_ * 1000 / kMinBytesPerSecond);
  auto deadline = transfer_start_ + std::chrono::milliseconds(budget_ms_) + earned;
  if (deadline > deadline_) deadline_ = deadline;
}

int CallLimits::MsLeft() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
}

}  // namespace kestrum
