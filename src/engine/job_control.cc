/*
 * Lets actions run or stop a job by id through the current engine context, answering 1 when there
 * is none.
 */
#include "engine/job_control.h"

#include "engine/engine_context.h"
#include "engine/job_manager.h"

namespace kestrum {

int RunJobFromAction(int id, int kind) {
  EngineContext* context = EngineContext::Current();
  return context == nullptr ? 1 : context->JobManager().RunJobById(id, kind);
}

int StopJobFromAction(int id) {
  EngineContext* context = EngineContext::Current();
  return context == nullptr ? 1 : context->JobManager().StopJobById(id);
}

}  // namespace kestrum
