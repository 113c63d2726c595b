/*
 * Pins down the stored layout of a job set by making the same document twice, once as bytes
 * written by hand and once through the record classes, and requiring that saving and loading turn
 * one into the other. FullBytes and FullImage must therefore change together, value for value. The
 * byte offsets in the expected error messages come from the same field widths, so a changed width
 * moves them too. Later tests feed in cut, damaged and older documents and go through real files,
 * where a failed load must leave the document as it was.
 */
#include "engine/document/job_set_document.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/record/app_exec_params.h"
#include "engine/record/beep_params.h"
#include "engine/record/job_ref_params.h"
#include "engine/record/log_text_params.h"
#include "engine/record/ras_params.h"
#include "engine/record/record_text.h"
#include "engine/record/sleep_params.h"
#include "engine/record/state_stream.h"
#include "engine/record/transport_params.h"
#include "support/byte_builder.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace kestrum {

namespace {

using test::ByteBuilder;

const std::string kLongDir = "/" + std::string(248, 'w');  // 249 bytes: fills the field

// ---- the expected bytes, written field by field in stored order ----

void Identity(ByteBuilder& b, int32_t id, const char* name, int32_t reserved, int32_t start,
              int32_t run, int32_t period) {
  // Takes 4 + 50 + 4 * 4 = 70 bytes, since a text fills its whole width whatever its length. A job
  // starts with two of these, so its action count lies 140 bytes after its start.
  b.Int(id).Text(name, 50).Int(reserved).Int(start).Int(run).Int(period);
}

// Takes 30 + 30 + 255 + 60 = 375 bytes. RAS actions, transport actions and a job's settings share
// this block, so a changed width shifts each of them.
void Conn(ByteBuilder& b, const char* user, const char* pw, const char* addr, const char* domain) {
  b.Text(user, 30).Text(pw, 30).Text(addr, 255).Text(domain, 60);
}

// The sections take 144, 12 and 12 bytes. Pass false for a document of version 100, which ends
// after the schedule.
void DefaultServices(ByteBuilder& b, bool watchdog = true) {
  b.Int(1).Int(0).Text("log1.txt", 128).Int(600).Int(1);  // activity log
  b.Int(1).Int(0).Int(0);                                   // schedule, no entries
  if (watchdog) b.Int(1).Int(0).Int(0);                     // watchdog, no triggers
}

// A job without actions or tables, up to and including its table count.
void PlainJobHead(ByteBuilder& b, int32_t id) {
  // These values are the defaults of a new record: FullImage sets just the id of its second job,
  // and the bytes must still match. The identity is stored for the job and again inside its
  // record.
  Identity(b, id, "My job", 0, 1, 0, -1);
  Identity(b, id, "My job", 0, 1, 0, -1);
  b.Int(0);
  Conn(b, "", "", "", "");
  b.Text("", 3).Int(0).Int(0).Text("kestrum.st", 128).Text("", 128).Text("", 30).Int(1);
}

std::string FullBytes() {
  ByteBuilder b;
  b.Int(110).Int(2);

  Identity(b, 1001, "Nightly send", 3, 0, 1, -1);
  Identity(b, 1001, "Nightly send", 3, 0, 1, -1);
  b.Int(12);
  // An action is stored as its reserved number, its id and then its record's own fields. The
  // reserved number is -1 unless set, as with the 5 of action 5. The config type is not among the
  // bytes, so a load has to work it out from the id.
  b.Int(-1).Int(1);
  Conn(b, "ras-user", "ras-pw", "Office", "CORP");
  b.Int(0);
  b.Int(-1).Int(2);
  Conn(b, "u2", "p2", "Office2", "D2");
  b.Int(1);
  b.Int(5).Int(5).Text("/usr/bin/true", 255).Text("-v", 128).Text("/tmp", 128).Int(7000);
  b.Int(-1).Int(10).Int(1500);
  b.Int(-1).Int(12).Int(1002);
  b.Int(-1).Int(13).Int(1003);
  b.Int(-1).Int(14).Int(1004);
  b.Int(-1).Int(15).Int(1005);
  b.Int(-1).Int(16).Text("hello log", 120);
  b.Int(-1).Int(31).Int(440).Int(250);
  b.Int(-1).Int(40);
  Conn(b, "ftp-user", "ftp-pw", "ftp.example", "");
  b.Text("/in", 128);
  b.Int(-1).Int(45);
  Conn(b, "f-user", "f-pw", "/srv/mbox", "");
  b.Text("out", 128);
  Conn(b, "dbuser", "dbpw", "DSN=x", "dom");
  b.Text("07", 3).Int(1).Int(2).Text("/var/k/idx.st", 128).Text("/var/k/MBox1001", 128);
  b.Text("rt", 30).Int(9);
  b.Int(2).Text("CUSTOMERS", 40).Int(2).Int(1).Text("ORDERS", 40).Int(3).Int(0);
  b.Int(11);

  PlainJobHead(b, 1002);
  // The table count and the job's trailing reserved number, both 0; PlainJobHead stops at the last
  // number of the settings.
  b.Int(0).Int(0);

  b.Int(0).Int(1).Text("kst.log", 128).Int(700).Int(0);
  b.Int(1).Int(1).Int(2);
  // Stored order differs from member order: the entry given as {15, 3, 1, 11, 45, 1001, 2} in
  // FullImage is written as 15, 3, 11, 45, 1, 2, 1001, with the job id last.
  b.Int(15).Int(3).Int(11).Int(45).Int(1).Int(2).Int(1001);
  b.Int(-1).Int(-1).Int(12).Int(5).Int(0).Int(0).Int(1002);
  b.Int(0).Int(0).Int(2);
  // A trigger is stored as type, action, job id, subtree flag and directory. The second one has
  // 249 characters in a 250-byte field, so a text cut one character early would show there.
  b.Int(2).Int(3).Int(1004).Int(1).Text("/watch/in", 250);
  b.Int(0).Int(1).Int(1001).Int(0).Text(kLongDir, 250);
  return b.bytes();
}

// ---- the same document, made through the records ----

template <typename T>
std::unique_ptr<CJobAction> Action(int32_t id, int32_t configType, T* record) {
  record->configType = configType;
  return std::make_unique<CJobAction>(id, std::unique_ptr<CParamRecord>(record));
}

// Fills the connection fields of whatever type has them and returns its argument, so that a new
// record can be filled inside the call to Action.
template <typename T>
T* WithConn(T* r, const char* user, const char* pw, const char* addr, const char* domain) {
  SetText(r->userName, user);
  SetText(r->password, pw);
  SetText(r->address, addr);
  SetText(r->domain, domain);
  return r;
}

std::unique_ptr<CJobAction> JobRef(int32_t id, int32_t target) {
  auto* r = new CJobRefParams;
  r->jobId = target;
  return Action(id, 9, r);
}

JobSetDocument FullImage() {
  JobSetDocument doc;
  StoredJob job;
  job.identity.SetId(1001);
  job.identity.SetName("Nightly send");
  job.identity.reserved = 3;
  job.identity.startOnLoad = 0;
  job.identity.runOnLoad = 1;
  // The job and its record each carry an identity and both are written, so the copy is made after
  // the last change to the first.
  job.record.identity = job.identity;
  auto& actions = job.record.actions;

  auto* ras1 = WithConn(new CRasParams, "ras-user", "ras-pw", "Office", "CORP");
  ras1->showDialog = 0;
  actions.push_back(Action(1, 1, ras1));
  actions.push_back(Action(2, 11, WithConn(new CRasParams, "u2", "p2", "Office2", "D2")));
  auto* app = new CAppExecParams;
  app->SetAppName("/usr/bin/true");
  app->SetCmdLine("-v");
  app->SetCurrDir("/tmp");
  app->SetTimeout(7000);
  actions.push_back(Action(5, 3, app));
  actions.back()->reserved = 5;
  auto* sleep = new CSleepParams;
  sleep->timeout = 1500;
  actions.push_back(Action(10, 4, sleep));
  actions.push_back(JobRef(12, 1002));
  actions.push_back(JobRef(13, 1003));
  actions.push_back(JobRef(14, 1004));
  actions.push_back(JobRef(15, 1005));
  auto* log = new CLogTextParams;
  SetText(log->text, "hello log");
  actions.push_back(Action(16, 10, log));
  auto* beep = new CBeepParams;
  beep->frequency = 440;
  beep->duration = 250;
  actions.push_back(Action(31, 6, beep));
  auto* ftp = WithConn(new CFTPTransportParams, "ftp-user", "ftp-pw", "ftp.example", "");
  SetText(ftp->remoteDirectory, "/in");
  actions.push_back(Action(40, 14, ftp));
  auto* file = WithConn(new CFileTransportParams, "f-user", "f-pw", "/srv/mbox", "");
  SetText(file->remoteDirectory, "out");
  actions.push_back(Action(45, 15, file));

  CJobSettings& s = job.record.settings;
  WithConn(&s, "dbuser", "dbpw", "DSN=x", "dom");
  SetText(s.databaseId, "07");
  s.master = 1;
  s.databaseType = 2;
  SetText(s.idIndexPath, "/var/k/idx.st");
  SetText(s.localDir, "/var/k/MBox1001");
  SetText(s.reservedText, "rt");
  s.reservedInt = 9;
  job.record.tables.push_back({"CUSTOMERS", 2, 1});
  job.record.tables.push_back({"ORDERS", 3, 0});
  job.record.reserved = 11;
  doc.jobs.push_back(std::move(job));

  StoredJob plain;
  plain.identity.SetId(1002);
  plain.record.identity = plain.identity;
  doc.jobs.push_back(std::move(plain));

  doc.logFlags = {0, 1};
  SetText(doc.logSettings.fileName, "kst.log");
  doc.logSettings.sizeLimit = 700;
  doc.logSettings.inTempDirectory = 0;
  doc.scheduleFlags = {1, 1};
  doc.schedule.Add({15, 3, 1, 11, 45, 1001, 2});
  doc.schedule.Add({-1, -1, 0, 12, 5, 1002, 0});
  doc.watchdogFlags = {0, 0};
  EventTrigger t1;
  SetText(t1.directory, "/watch/in");
  t1.triggerType = 2;
  t1.watchSubtree = 1;
  t1.jobId = 1004;
  t1.action = 3;
  doc.triggers.Add(t1);
  EventTrigger t2;
  SetText(t2.directory, kLongDir);
  t2.jobId = 1001;
  t2.action = 1;
  doc.triggers.Add(t2);
  return doc;
}

std::string Saved(const JobSetDocument& doc) {
  CStateStream out;
  doc.Save(out);
  return out.bytes();
}

Status LoadBytes(JobSetDocument* doc, const std::string& bytes) {
  CStateStream in(bytes);
  return doc->Load(in);
}

}  // namespace

TEST(JobSetDocument, EmptyJobSetIsTheDefaultServicesIn176Bytes) {
  ByteBuilder expected;
  expected.Int(110).Int(0);
  DefaultServices(expected);
  ASSERT_EQ(expected.size(), 176u);
  EXPECT_EQ(Saved(JobSetDocument()), expected.bytes());

  JobSetDocument loaded;
  ASSERT_TRUE(LoadBytes(&loaded, expected.bytes()).ok());
  EXPECT_TRUE(loaded.jobs.empty());
  EXPECT_EQ(Saved(loaded), expected.bytes());
}

TEST(JobSetDocument, EveryFieldIsWrittenInStoredOrder) {
  std::string expected = FullBytes();
  std::string got = Saved(FullImage());
  // Equal sizes come first so that the loop can index both strings. Comparing byte by byte then
  // gives the offset of the first wrong field instead of two long binary strings.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i], expected[i]) << "first difference at byte " << i;
  }
}

TEST(JobSetDocument, LoadingThenSavingGivesTheSameBytes) {
  JobSetDocument doc;
  Status st = LoadBytes(&doc, FullBytes());
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(Saved(doc), FullBytes());

  ASSERT_EQ(doc.jobs.size(), 2u);
  const JobRecord& r = doc.jobs[0].record;
  EXPECT_EQ(r.identity.GetId(), 1001);
  ASSERT_EQ(r.actions.size(), 12u);
  // Index 9 is the action with id 31. The bytes hold no config type, so the 6 here and the 11 of
  // the second action must come from the load itself.
  auto* beep = dynamic_cast<CBeepParams*>(r.actions[9]->GetRecord());
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->configType, 6);
  EXPECT_EQ(r.actions[1]->GetRecord()->configType, 11);
  EXPECT_EQ(doc.triggers.GetAt(1)->directory, kLongDir);
  EXPECT_EQ(doc.jobs[1].record.settings.databaseType, 0);
}

TEST(JobSetDocument, Version100HasNoWatchdogSection) {
  ByteBuilder old;
  old.Int(100).Int(0);
  DefaultServices(old, /*watchdog=*/false);
  JobSetDocument doc;
  // Values other than the defaults go in first. The bytes have no watchdog section, so the load
  // itself must reset the flags to 1 and 0 and empty the trigger list. The document keeps 100 as
  // its version, yet saving writes 110 with a default watchdog section.
  doc.watchdogFlags = {0, 1};
  doc.triggers.Add(EventTrigger{});
  Status st = LoadBytes(&doc, old.bytes());
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(doc.version, 100);
  EXPECT_EQ(doc.watchdogFlags.startOnLoad, 1);
  EXPECT_EQ(doc.watchdogFlags.runOnLoad, 0);
  EXPECT_EQ(doc.triggers.GetCount(), 0);

  ByteBuilder upgraded;
  upgraded.Int(110).Int(0);
  DefaultServices(upgraded);
  EXPECT_EQ(Saved(doc), upgraded.bytes());
}

TEST(JobSetDocument, ADocumentCutAnywhereFailsAndChangesNothing) {
  const std::string full = FullBytes();
  JobSetDocument doc;
  ASSERT_TRUE(LoadBytes(&doc, full).ok());
  // Tries each length from 0 to one byte short of the whole, on a document that already holds the
  // full image. A load that stored a partly read image would be caught by the comparison after the
  // loop.
  for (size_t n = 0; n < full.size(); ++n) {
    Status st = LoadBytes(&doc, full.substr(0, n));
    ASSERT_FALSE(st.ok()) << "a document cut to " << n << " bytes loaded";
    ASSERT_NE(st.message().find("at byte"), std::string::npos) << st.message();
  }
  EXPECT_EQ(Saved(doc), full);
}

TEST(JobSetDocument, DamagedDocumentsFailWithWhatAndWhere) {
  auto empty_with_jobs = [](int32_t count) {
    ByteBuilder b;
    b.Int(110).Int(count);
    DefaultServices(b);
    return b.bytes();
  };
  // Writes version, job count and two identities, 8 + 140 bytes, and leaves the rest to fill_rest,
  // so the action count that comes first there lies at byte 148.
  auto one_job = [](auto fill_rest) {
    ByteBuilder b;
    b.Int(110).Int(1);
    Identity(b, 1001, "J", 0, 1, 0, -1);
    Identity(b, 1001, "J", 0, 1, 0, -1);
    fill_rest(b);
    DefaultServices(b);
    // A whole job without actions or tables takes 828 bytes, so 900 of filler cover one job even
    // when fill_rest writes a single number.
    b.Text("", 900);  // enough bytes for the job count to pass its check
    return b.bytes();
  };

  struct Case { const char* what; std::string bytes; const char* says; const char* where; };
  // For a refused number the offset is where that number starts. The unknown action id lies at 148
  // + 4 for the count + 4 for the reserved number = 156, and the trigger count at 8 + 144 + 12 + 8
  // = 172.
  const Case cases[] = {
      {"huge job count", empty_with_jobs(0x7FFFFFFF), "job count is 2147483647", "at byte 4"},
      {"negative job count", empty_with_jobs(-1), "job count is negative", "at byte 4"},
      {"huge action count", one_job([](ByteBuilder& b) { b.Int(1 << 30); }),
       "action count is 1073741824", "at byte 148"},
      {"negative action count", one_job([](ByteBuilder& b) { b.Int(-2); }),
       "action count is negative", "in job 1 of 1 (id 1001)"},
      {"unknown action id",
       one_job([](ByteBuilder& b) { b.Int(1).Int(-1).Int(99).Text("", 379); }),
       "action id 99", "at byte 156"},
      {"huge table count",
       one_job([](ByteBuilder& b) {
         b.Int(0);
         Conn(b, "", "", "", "");
         b.Text("", 3).Int(0).Int(0).Text("", 128).Text("", 128).Text("", 30).Int(1);
         b.Int(1000000).Int(0);
       }),
       "table count is 1000000", "in job 1 of 1"},
      {"huge schedule count",
       [] {
         // The log section ends at byte 152 and the schedule's two flags at 160, where the count
         // of 5000 stands with just 12 bytes behind it.
         ByteBuilder b;
         b.Int(110).Int(0).Int(1).Int(0).Text("", 128).Int(600).Int(1);
         b.Int(1).Int(0).Int(5000).Int(1).Int(0).Int(0);
         return b.bytes();
       }(),
       "entry count is 5000", "at byte 160"},
      {"negative trigger count",
       [] {
         ByteBuilder b;
         b.Int(110).Int(0).Int(1).Int(0).Text("", 128).Int(600).Int(1);
         b.Int(1).Int(0).Int(0).Int(1).Int(0).Int(-3);
         return b.bytes();
       }(),
       "trigger count is negative", "at byte 172"},
      {"version 0", ByteBuilder().Int(0).Int(0).bytes(), "version is 0", "versions 1 to 110"},
      {"newer version", ByteBuilder().Int(111).Int(0).bytes(), "version is 111", "newer version"},
      {"trailing bytes", empty_with_jobs(0) + "x", "1 bytes follow its end", "at byte 176"},
      {"empty file", "", "ends inside the version", "at byte 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobSetDocument doc;
    // With one job put in beforehand, a load that cleared the list before failing would be seen as
    // a size of 0.
    doc.jobs.emplace_back();
    Status st = LoadBytes(&doc, c.bytes);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find(c.says), std::string::npos) << st.message();
    EXPECT_NE(st.message().find(c.where), std::string::npos) << st.message();
    EXPECT_EQ(doc.jobs.size(), 1u) << "a failed load changed the image";
  }
}

TEST(JobSetDocument, SavedFileIsOwnerOnlyAndReplacesTheOldOneWhole) {
  test::TempDir dir;
  std::string path = dir.File("jobs.kst");
  test::WriteFile(path, "an old, longer document that must not survive in part");
  ::chmod(path.c_str(), 0644);

  ASSERT_TRUE(FullImage().SaveFile(path).ok());
  struct stat sb;
  ASSERT_EQ(::stat(path.c_str(), &sb), 0);
  // The mask drops the file type bits. The old file had mode 0644, so 0600 shows that its
  // permissions were not carried over.
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  EXPECT_EQ(static_cast<size_t>(sb.st_size), FullBytes().size());
  EXPECT_EQ(test::ListDir(dir.path()).size(), 1u) << "a temporary file was left behind";

  JobSetDocument doc;
  Status st = doc.LoadFile(path);
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(Saved(doc), FullBytes());
}

TEST(JobSetDocument, FileErrorsNameTheFile) {
  test::TempDir dir;
  JobSetDocument doc;
  Status missing = doc.LoadFile(dir.File("none.kst"));
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.message().find("none.kst"), std::string::npos) << missing.message();

  std::string cut = dir.File("cut.kst");
  // 300 bytes end inside the first action's address, which runs from byte 220 to 475: 148 + 4 + 8,
  // then two texts of 30.
  test::WriteFile(cut, FullBytes().substr(0, 300));
  Status damaged = doc.LoadFile(cut);
  EXPECT_FALSE(damaged.ok());
  EXPECT_NE(damaged.message().find("cut.kst"), std::string::npos) << damaged.message();
  EXPECT_NE(damaged.message().find("at byte"), std::string::npos) << damaged.message();

  Status unwritable = doc.SaveFile(dir.File("no/such/dir/x.kst"));
  EXPECT_FALSE(unwritable.ok());
  EXPECT_NE(unwritable.message().find("x.kst"), std::string::npos) << unwritable.message();
}

}  // namespace kestrum
