/*
 * Gives up the processor or pauses the calling thread, the interruptible pause being a timed wait
 * on the event.
 */
#include "platform/sleep.h"

#include <chrono>
#include <thread>

#include "platform/event.h"

namespace kestrum {

void YieldThread() { std::this_thread::yield(); }

void SleepFor(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SleepUnlessSet(Event& stop, int ms) { return stop.WaitWithoutReset(ms); }

}  // namespace kestrum
