#pragma once

#include "engine/manager/job_manager.h"
#include "platform/status.h"

namespace kestrum::test {

// Runs the job `id` of `manager` with trigger `kind` as the console's run
// commands do, through the job manager, and waits at most `timeoutMs` for
// the run to end. The job is started first when it is stopped, and the
// request waits until the job is ready for it, so it is never dropped.
// Answers the run's result (0 succeeded, 1 failed), or why no run ended.
Result<int> RunJobAndWait(CJobManager& manager, int id, int kind, int timeoutMs);

}  // namespace kestrum::test
