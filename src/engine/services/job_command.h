#pragma once

#include "platform/status.h"

namespace kestrum {

class JobCommands;

// The commands that schedule entries and directory triggers give a job.
// Their numbers are stored in the document; they are not trigger kinds.
enum JobCommand : int {
  kCommandSend = 0,
  kCommandReceive = 1,
  kCommandActivate = 2,
  kCommandStop = 3,
};

// Gives job `jobId` `command` through `jobs`: send and receive run the job
// with that trigger kind, activate starts it, stop stops it; another
// command does nothing. An error says why a run was refused, or that there
// is nobody to give the command to.
[[nodiscard]] Status IssueJobCommand(JobCommands* jobs, int jobId, int command);

}  // namespace kestrum
