#pragma once

namespace kestrum {

// The commands that schedule entries and directory triggers give a job.
// Their numbers are stored in the document; they are not trigger kinds.
enum JobCommand : int {
  kCommandSend = 0,
  kCommandReceive = 1,
  kCommandActivate = 2,
  kCommandStop = 3,
};

// Gives job `jobId` `command` through the current engine's job manager:
// send and receive run the job with that trigger kind, activate starts it,
// stop stops it. Another command, no engine or no such job: nothing.
void IssueJobCommand(int jobId, int command);

}  // namespace kestrum
