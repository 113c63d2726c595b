#pragma once

#include "platform/status.h"

namespace kestrum {

// The commands the schedule, the directory triggers and the job-control
// actions give other jobs by id; the job manager carries them out.
class JobCommands {
 public:
  virtual ~JobCommands() = default;

  // Runs job `id` with trigger `kind`: at once when it waits or is stopped
  // (it is started first), else once its current run has ended. An error
  // says why the run will not happen (no such job, the job is stopping or
  // already has a run waiting, the engine is closing).
  [[nodiscard]] virtual Status RunJobById(int id, int kind) = 0;
  // Stops job `id`: 0 stopped, 1 nothing to do or no such job.
  virtual int StopJobById(int id) = 0;
  // Starts job `id` without running it, when there is one.
  virtual void ActivateJobById(int id) = 0;
};

}  // namespace kestrum
