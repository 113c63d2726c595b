/*
 * Moves the target job's id, the record's one stored field, to and from the stream.
 */
#include "engine/record/job_ref_params.h"

#include "engine/record/state_stream.h"

namespace kestrum {

int CJobRefParams::Load(CStateStream& stream) {
  stream.ReadInt(&jobId, "a job reference's job id");
  return stream.failed() ? 1 : 0;
}

int CJobRefParams::Save(CStateStream& stream) const {
  stream.WriteInt(jobId);
  return 0;
}

}  // namespace kestrum
