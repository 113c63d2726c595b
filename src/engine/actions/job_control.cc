/*
 * Passes run and stop commands to the current engine's job manager, asking for the engine on each
 * call and answering 1 when it is null.
 */
#include "engine/actions/job_control.h"

#include "engine/manager/engine_context.h"
#include "engine/manager/job_manager.h"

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
