#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/job/job_action.h"
#include "engine/record/job_settings.h"
#include "engine/record/node_identity.h"

namespace kestrum {

class CStateStream;

// One table of a job's table list as a document stores it: 48 bytes.
struct StoredTable {
  static constexpr size_t kNameWidth = 40;
  static constexpr size_t kStoredSize = 48;

  std::string name;             // upper case
  int32_t replColumnCount = 2;  // 2 for a replicable table
  int32_t selected = 0;
};

// The record a user job stores after its identity: the identity again, the
// actions, the settings, the tables and a reserved int. This is the one
// place that knows its layout; a job saves and loads itself through it.
class JobRecord final {
 public:
  // The size of a record without actions or tables.
  static constexpr size_t kMinStoredSize =
      CNodeIdentity::kStoredSize + 4 + CJobSettings::kStoredSize + 4 + 4;

  JobRecord() = default;
  JobRecord(JobRecord&&) = default;
  JobRecord& operator=(JobRecord&&) = default;

  // Reads a whole record in place of what it held. Answers 0, or 1 when the stream failed (it says
  // why and where); the record is then partly filled and must be dropped.
  int Load(CStateStream& stream);
  int Save(CStateStream& stream) const;

  // A deep copy: every action gets its own copy of its record.
  JobRecord Clone() const;

  // The identity the record repeats; a reader takes this one.
  CNodeIdentity identity;
  std::vector<std::unique_ptr<CJobAction>> actions;
  CJobSettings settings;
  std::vector<StoredTable> tables;
  // Written back as read; 0 for a new job.
  int32_t reserved = 0;
};

}  // namespace kestrum
