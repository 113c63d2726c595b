/*
 * Reads and writes a job set as one sequence: version, job count, jobs, then the log, schedule and
 * watchdog sections. Load and LoadFile both use Parse, which fills a local document and moves it
 * over this one as its last step. Parse names the bare reason of a failure and its callers put the
 * context in front. Save must write the sections in the order in which Parse reads them.
 */
#include "engine/document/job_set_document.h"

#include <string>
#include <utility>

#include "engine/record/state_stream.h"

namespace kestrum {

namespace {

// ReadCount gets this as the least space a job takes, so it must remain a true lower bound when
// the stored layout changes.
constexpr size_t kMinJobSize = CNodeIdentity::kStoredSize + JobRecord::kMinStoredSize;

// Read results are not checked here; Parse asks the stream once after the last section. A label
// comes out as "the schedule's run-on-load flag".
void ReadFlags(CStateStream& stream, ServiceFlags* flags, const char* service) {
  stream.ReadInt(&flags->startOnLoad, (std::string(service) + "'s start-on-load flag").c_str());
  stream.ReadInt(&flags->runOnLoad, (std::string(service) + "'s run-on-load flag").c_str());
}

void WriteFlags(CStateStream& stream, const ServiceFlags& flags) {
  stream.WriteInt(flags.startOnLoad);
  stream.WriteInt(flags.runOnLoad);
}

// With a place given, the text ends like ", in job 2 of 5 (id 7)"; an empty `where` leaves the
// stream's message alone.
Status LoadFailure(const CStateStream& stream, const std::string& where) {
  std::string msg = stream.status().message();
  if (!where.empty()) msg += ", in " + where;
  return Status::Error(msg);
}

}  // namespace

Status JobSetDocument::Load(CStateStream& stream) {
  Status st = Parse(stream);
  if (!st.ok()) return Status::Error("Cannot read the job set: " + st.message());
  return st;
}

Status JobSetDocument::Parse(CStateStream& stream) {
  JobSetDocument doc;
  int32_t v = 0;
  if (!stream.ReadInt(&v, "the version")) return LoadFailure(stream, "");
  if (v <= 0 || v > CStateStream::kVersion) {
    return Status::Error("its version is " + std::to_string(v) +
                         "; this program reads versions 1 to " +
                         std::to_string(CStateStream::kVersion) +
                         " (the file is not a job set or was written by a newer version)");
  }
  // The nested Load calls receive nothing but the stream, so the file's version has to be on it
  // before the first job is read.
  stream.version = v;
  doc.version = v;

  int32_t count = 0;
  if (!stream.ReadCount(&count, kMinJobSize, "the job count")) return LoadFailure(stream, "");
  for (int32_t i = 0; i < count; ++i) {
    StoredJob job;
    std::string where = "job " + std::to_string(i + 1) + " of " + std::to_string(count);
    // The two loads report success differently: the identity answers 1, the record 0. The id joins
    // `where` after the identity has been read, so a failure in the identity names just the
    // position.
    if (job.identity.Load(stream) != 1) return LoadFailure(stream, where);
    where += " (id " + std::to_string(job.identity.GetId()) + ")";
    if (job.record.Load(stream) != 0) return LoadFailure(stream, where);
    doc.jobs.push_back(std::move(job));
  }

  ReadFlags(stream, &doc.logFlags, "the activity log");
  doc.logSettings.Load(stream);
  ReadFlags(stream, &doc.scheduleFlags, "the schedule");
  doc.schedule.Load(stream);
  // A version 100 document ends after the schedule; its watchdog flags stay at 1 and 0 and its
  // triggers as constructed.
  if (v >= kOldestWatchdogVersion) {
    ReadFlags(stream, &doc.watchdogFlags, "the directory watch");
    doc.triggers.Load(stream);
  }
  if (stream.failed()) return LoadFailure(stream, "the built-in services' settings");
  if (stream.left() != 0) {
    // Every section has been read: more bytes mean the counts or the version
    // do not describe this file.
    return Status::Error(std::to_string(stream.left()) +
                         " bytes follow its end at byte " + std::to_string(stream.offset()) +
                         " (the file is damaged or not a job set)");
  }
  *this = std::move(doc);
  return Status::Ok();
}

// The `version` member is neither written nor changed: an image loaded from version 100 still
// holds 100 after it was saved in the current version.
void JobSetDocument::Save(CStateStream& stream) const {
  stream.version = CStateStream::kVersion;
  stream.WriteInt(stream.version);
  stream.WriteInt(static_cast<int32_t>(jobs.size()));
  for (const StoredJob& job : jobs) {
    job.identity.Save(stream);
    job.record.Save(stream);
  }
  WriteFlags(stream, logFlags);
  logSettings.Save(stream);
  WriteFlags(stream, scheduleFlags);
  schedule.Save(stream);
  WriteFlags(stream, watchdogFlags);
  triggers.Save(stream);
}

// A failure to open keeps the status code of the stream's error; a failure to parse is reported
// with text alone.
Status JobSetDocument::LoadFile(const std::string& path) {
  Result<CStateStream> stream = CStateStream::LoadFromFile(path);
  if (!stream.ok()) {
    return Status::Error("Cannot open the job set: " + stream.status().message(),
                         stream.status().code());
  }
  Status st = Parse(*stream);
  if (!st.ok()) return Status::Error("Cannot read the job set " + path + ": " + st.message());
  return st;
}

Status JobSetDocument::SaveFile(const std::string& path) const {
  CStateStream stream;
  Save(stream);
  Status st = stream.SaveToFile(path);
  if (!st.ok()) return Status::Error("Cannot save the job set: " + st.message(), st.code());
  return st;
}

}  // namespace kestrum
