#pragma once

#include "engine/manager/job_manager.h"
#include "platform/status.h"

namespace kestrum {

// Runs the job `id` of `manager` with trigger `kind` as the console's run
// commands do, through the job manager, and waits at most `timeoutMs` for
// that run to end. A stopped job is started first, and a busy one is let
// finish its run, so the answer is the result of the run asked for here.
// Answers the run's result (0 succeeded, 1 failed), or why no run ended.
[[nodiscard]] Result<int> RunJobAndWait(CJobManager& manager, int id, int kind, int timeoutMs);

}  // namespace kestrum
