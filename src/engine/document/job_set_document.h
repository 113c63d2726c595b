#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/record/ex_event_list.h"
#include "engine/job/job_record.h"
#include "engine/record/log_settings.h"
#include "engine/record/node_identity.h"
#include "engine/record/sched_list.h"
#include "engine/record/state_stream.h"
#include "platform/status.h"

namespace kestrum {

// A user job as a document stores it: its identity, then its record (which
// repeats the identity; a reader takes the repeated one).
struct StoredJob {
  CNodeIdentity identity;
  JobRecord record;
};

// The stored flags of a built-in service.
struct ServiceFlags {
  int32_t startOnLoad = 1;
  int32_t runOnLoad = 0;
};

// A parsed job-set document: the user jobs in list order and the stored
// flags and settings of the Activity Log, the Internal Schedule and the
// Directory Event Watchdog. Loading parses the whole document before it
// replaces anything, so a damaged file leaves the image as it was.
class JobSetDocument final {
 public:
  // Versions this program reads; the watchdog section came after 100.
  static constexpr int32_t kOldestWatchdogVersion = 101;

  // Parses a whole document from `stream`; on failure says what is wrong
  // and at which byte, and changes nothing.
  Status Load(CStateStream& stream);
  // Writes the document, always as version 110 with all three sections.
  void Save(CStateStream& stream) const;

  // Load from the file at `path`.
  Status LoadFile(const std::string& path);
  // Save to `path`: a new file, owner-only, renamed over the old one.
  Status SaveFile(const std::string& path) const;

  // The version read (110 for a new image).
  int32_t version = CStateStream::kVersion;
  std::vector<StoredJob> jobs;
  ServiceFlags logFlags;
  CLogSettings logSettings;
  ServiceFlags scheduleFlags;
  CSchedList schedule;
  // Defaults when the document has no watchdog section.
  ServiceFlags watchdogFlags;
  CExEventList triggers;

 private:
  // Load without the leading "Cannot read the job set".
  Status Parse(CStateStream& stream);
};

}  // namespace kestrum
