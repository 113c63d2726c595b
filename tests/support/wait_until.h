#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kestrum::test {

// Polls `done` until it holds or `timeoutMs` passed; a guard against hangs,
// not a speed check.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace kestrum::test
