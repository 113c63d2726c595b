/*
 * Maps a stored command number to a call on the job manager, passing on the status of a run.
 */
#include "engine/services/job_command.h"

#include <string>

#include "engine/node/job_commands.h"
#include "engine/node/trigger_kind.h"

namespace kestrum {

Status IssueJobCommand(JobCommands* jobs, int jobId, int command) {
  if (jobs == nullptr)
    return Status::Error("job " + std::to_string(jobId) + " cannot be reached: the service runs outside a job manager");
  switch (command) {
    case kCommandSend: return jobs->RunJobById(jobId, kTriggerSend);
    case kCommandReceive: return jobs->RunJobById(jobId, kTriggerReceive);
    // Activate and stop yield no status here, so like an unknown number they end in Ok.
    case kCommandActivate: jobs->ActivateJobById(jobId); break;
    case kCommandStop: jobs->StopJobById(jobId); break;
    default: break;
  }
  return Status::Ok();
}

}  // namespace kestrum
