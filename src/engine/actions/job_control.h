#pragma once

namespace kestrum {

// For the job-control actions: RunJobById of the current engine's job
// manager; 1 when there is no engine or no such job.
int RunJobFromAction(int id, int kind);
// StopJobById of the current engine's job manager; 1 when there is no
// engine or no such job.
int StopJobFromAction(int id);

}  // namespace kestrum
