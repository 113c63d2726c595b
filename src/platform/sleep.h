#pragma once

namespace kestrum {

class Event;

// Gives the rest of the time slice to other threads (a zero-length sleep).
void YieldThread();

// Sleeps `ms` milliseconds (none when `ms` is 0 or less).
void SleepFor(int ms);

// Sleeps at most `ms` milliseconds (kInfinite: until `stop` is set), ending
// early when `stop` is set; leaves `stop` set. Answers true when `stop` cut
// the sleep short or was set already.
bool SleepUnlessSet(Event& stop, int ms);

}  // namespace kestrum
