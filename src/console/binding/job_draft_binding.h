#pragma once

#include <memory>

#include "console/logic/job_draft.h"

namespace kestrum {
class CJob;
class CJobManager;
}  // namespace kestrum

namespace kestrum::console {

// A working copy of `job`, listed by `manager`, that copies back into it.
// `manager` outlives the draft.
[[nodiscard]] Result<std::unique_ptr<JobDraft>> MakeJobDraft(CJobManager& manager, std::shared_ptr<CJob> job);

}  // namespace kestrum::console
