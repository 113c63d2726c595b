/*
 * Moves one schedule entry to and from a document as seven 32-bit integers; Load and Save keep the
 * same order, which differs from the struct's member order.
 */
#include "engine/record/sched_list.h"

namespace kestrum {

int ScheduleEntry::Load(CStateStream& stream) {
  stream.ReadInt(&day, "a schedule entry's day");
  stream.ReadInt(&weekday, "a schedule entry's weekday");
  stream.ReadInt(&hour, "a schedule entry's hour");
  stream.ReadInt(&minute, "a schedule entry's minute");
  stream.ReadInt(&am, "a schedule entry's AM flag");
  stream.ReadInt(&action, "a schedule entry's command");
  stream.ReadInt(&jobId, "a schedule entry's job id");
  // The stream remembers its first failure, so one test covers all seven reads.
  return stream.failed() ? 1 : 0;
}

void ScheduleEntry::Save(CStateStream& stream) const {
  stream.WriteInt(day);
  stream.WriteInt(weekday);
  stream.WriteInt(hour);
  stream.WriteInt(minute);
  stream.WriteInt(am);
  stream.WriteInt(action);
  stream.WriteInt(jobId);
}

}  // namespace kestrum
