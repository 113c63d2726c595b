#include "app/job_runs.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/job/job.h"

namespace kestrum {

Result<int> RunJobAndWait(CJobManager& manager, int id, int kind, int timeoutMs) {
  const std::string named = "job " + std::to_string(id);
  auto job = std::dynamic_pointer_cast<CJob>(manager.FindJob(id));
  if (!job) return Status::Error("there is no " + named + " in the job set");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::chrono::steady_clock::now() < deadline;
  };
  // The job manager would queue a run for a busy job; waiting until the
  // job waits tells the run asked for here from the one under way.
  while (job->GetState() != CNodeService::kWaiting) {
    if (job->GetState() == CNodeService::kStopped && !job->HasThread()) manager.ActivateJobById(id);
    if (!pause()) return Status::Error(named + " did not become ready to run in time");
  }
  const int before = job->GetRunsCompleted();
  if (Status st = manager.RunJobById(id, kind); !st.ok()) return st;
  while (job->GetRunsCompleted() == before) {
    if (!job->HasThread()) return Status::Error(named + " stopped without running");
    if (!pause()) return Status::Error(named + " did not finish its run in time");
  }
  return job->GetLastRunResult();
}

}  // namespace kestrum
