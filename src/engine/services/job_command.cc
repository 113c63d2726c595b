#include "engine/services/job_command.h"

#include "engine/manager/engine_context.h"
#include "engine/manager/job_manager.h"
#include "engine/node/trigger_kind.h"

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
