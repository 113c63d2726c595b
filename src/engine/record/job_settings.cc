/*
 * Stores a job's settings behind the connection fields they inherit, and copies them between jobs
 * while the target keeps two fields of its own.
 */
#include "engine/record/job_settings.h"

#include <cstring>

#include "engine/record/record_text.h"
#include "engine/record/state_stream.h"

namespace kestrum {

CJobSettings::CJobSettings() { SetText(idIndexPath, "kestrum.st"); }

// The inherited 375 bytes come first; if they fail, the job's own fields keep their values. Those
// add 3 + 4 + 4 + 128 + 128 + 30 + 4, giving 676.
int CJobSettings::Load(CStateStream& stream) {
  if (CConnParams::Load(stream) != 0) return 1;
  stream.ReadField(databaseId, kDatabaseIdWidth, "a job's database id");
  stream.ReadInt(&master, "a job's master flag");
  stream.ReadInt(&databaseType, "a job's database type");
  stream.ReadField(idIndexPath, kIdIndexPathWidth, "a job's id-index path");
  stream.ReadField(localDir, kLocalDirWidth, "a job's local exchange directory");
  stream.ReadField(reservedText, kReservedTextWidth, "a job's reserved text");
  stream.ReadInt(&reservedInt, "a job's reserved number");
  return stream.failed() ? 1 : 0;
}

int CJobSettings::Save(CStateStream& stream) const {
  CConnParams::Save(stream);
  stream.WriteField(databaseId, kDatabaseIdWidth);
  stream.WriteInt(master);
  stream.WriteInt(databaseType);
  stream.WriteField(idIndexPath, kIdIndexPathWidth);
  stream.WriteField(localDir, kLocalDirWidth);
  stream.WriteField(reservedText, kReservedTextWidth);
  stream.WriteInt(reservedInt);
  return 0;
}

// The assignment overwrites every field, inherited ones included, so the two to keep are set aside
// first and put back after it. A field added to the class is therefore copied unless it is saved
// here too.
void CJobSettings::CopyFrom(const CJobSettings& other) {
  if (&other == this) return;
  char keepPath[kIdIndexPathWidth];
  char keepDomain[kDomainWidth];
  std::memcpy(keepPath, idIndexPath, sizeof keepPath);
  std::memcpy(keepDomain, domain, sizeof keepDomain);
  *this = other;
  std::memcpy(idIndexPath, keepPath, sizeof keepPath);
  std::memcpy(domain, keepDomain, sizeof keepDomain);
}

}  // namespace kestrum
