/*
 * Turns a command number into a call on the current engine's job manager, with send and receive
 * becoming runs of the matching trigger kind. Without an engine, or for an unknown command,
 * nothing happens, and the caller gets no answer.
 */
#include "engine/job_command.h"

#include "engine/engine_context.h"
#include "engine/job_manager.h"
#include "engine/trigger_kind.h"

namespace kestrum {

void IssueJobCommand(int jobId, int command) {
  EngineContext* context = EngineContext::Current();
  if (context == nullptr) return;
  CJobManager& jobs = context->JobManager();
  switch (command) {
    case kCommandSend:
      jobs.RunJobById(jobId, kTriggerSend);
      break;
    case kCommandReceive:
      jobs.RunJobById(jobId, kTriggerReceive);
      break;
    case kCommandActivate:
      jobs.ActivateJobById(jobId);
      break;
    case kCommandStop:
      jobs.StopJobById(jobId);
      break;
    default:
      break;
  }
}

}  // namespace kestrum
