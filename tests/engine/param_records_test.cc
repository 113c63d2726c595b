/*
 * Checks the bytes that parameter records write to and read from a state stream, and the text and
 * list helpers those records are built on. Stored() turns a record into its bytes, and the tests
 * compare them by length, by exact content against a ByteBuilder image, or by searching them.
 * Records come from CreateParamRecord by type number or are constructed directly. The later tests
 * leave the bytes aside and look at cut texts, at CopyFrom and at the order of list entries.
 */
#include <cstring>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "engine/actions/action_table.h"
#include "engine/record/app_exec_params.h"
#include "engine/record/ex_event_list.h"
#include "engine/record/job_settings.h"
#include "engine/record/log_settings.h"
#include "engine/record/param_record_factory.h"
#include "engine/record/record_text.h"
#include "engine/record/sched_list.h"
#include "engine/record/state_stream.h"
#include "support/byte_builder.h"

namespace kestrum {

namespace {

// Each call saves into a fresh stream, so the bytes begin at offset 0 and fixed offsets into the
// result are valid.
std::string Stored(const CParamRecord& record) {
  CStateStream out;
  record.Save(out);
  return out.bytes();
}

}  // namespace

// The stored size decides where every following field of a document is read,
// and the kind must survive a copy (a job copy keeps each record's kind).
TEST(ParamRecords, EachConfigurationTypeMakesItsRecordWithItsStoredSize) {
  struct Case { int32_t type; size_t size; };
  // A size is the sum of fixed field widths with 4 bytes per number: type 3 is 255 + 128 + 128 + 4
  // = 515, type 5 is 400 + 3 * 4 = 412.
  const Case cases[] = {{1, 379}, {11, 379}, {3, 515}, {4, 4}, {5, 412}, {6, 8},
                        {7, 200}, {9, 4},    {10, 120}, {14, 503}, {15, 503}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto record = CreateParamRecord(c.type);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->configType, c.type);
    EXPECT_EQ(Stored(*record).size(), c.size);
    auto copy = record->Clone();
    // Applied to the dereferenced pointers, typeid gives the dynamic type, so a copy made as
    // another class fails even where the stored sizes agree, as for types 1 and 11.
    EXPECT_EQ(typeid(*copy), typeid(*record));
    EXPECT_EQ(copy->configType, c.type);

    // Load's zero result alone would let a record pass that reads fewer bytes than it wrote; the
    // check that nothing is left catches that.
    CStateStream in(Stored(*record));
    auto again = CreateParamRecord(c.type);
    EXPECT_EQ(again->Load(in), 0);
    EXPECT_EQ(in.left(), 0u);
  }
  // Gaps in the numbering and values just outside it must give null, not some default record.
  for (int32_t none : {0, 2, 8, 12, 13, 16, -1}) EXPECT_EQ(CreateParamRecord(none), nullptr) << none;
  // Every action kind must have a record to load into.
  for (const ActionType& t : ActionTypes()) EXPECT_NE(CreateParamRecord(t.configType), nullptr) << t.name;
}

TEST(ParamRecords, NewRecordsStoreTheirDefaults) {
  using test::ByteBuilder;
  struct Case { int32_t type; std::string bytes; };
  // The images list the fields in stored order, so a swap that leaves the size unchanged still
  // fails here: type 6 must give 100 and then 1000.
  const Case cases[] = {
      {1, ByteBuilder().Text("", 375).Int(1).bytes()},
      {3, ByteBuilder().Text("", 255).Text("", 128).Text("", 128).Int(5000).bytes()},
      {4, ByteBuilder().Int(1000).bytes()},
      {5, ByteBuilder().Text("", 400).Int(0).Int(0).Int(1).bytes()},
      {6, ByteBuilder().Int(100).Int(1000).bytes()},  // frequency before duration
      {9, ByteBuilder().Int(1000).bytes()},
  };
  for (const Case& c : cases) EXPECT_EQ(Stored(*CreateParamRecord(c.type)), c.bytes) << c.type;

  EXPECT_EQ(Stored(CLogSettings()), ByteBuilder().Text("log1.txt", 128).Int(600).Int(1).bytes());
  CJobSettings settings;
  // The leading 375 bytes stand for several empty fields at once; the password is among them, at
  // offset 30.
  EXPECT_EQ(Stored(settings), ByteBuilder()
                                  .Text("", 375)
                                  .Text("", 3)
                                  .Int(0)  // master
                                  .Int(0)  // database type: ODBC until the creator sets it
                                  .Text("kestrum.st", 128)
                                  .Text("", 128)
                                  .Text("", 30)
                                  .Int(1)
                                  .bytes());
  // A record constructed directly carries its type number too, without help from the factory.
  EXPECT_EQ(CAppExecParams().configType, 3);
}

// A shorter text written over a longer one must not carry the old tail (a
// former password) into the file.
TEST(ParamRecords, StaleBytesBehindATextAreNeverWritten) {
  CJobSettings settings;
  SetText(settings.password, "old-secret-password");
  // strcpy writes four bytes, "new" and its zero, so "secret-password" is still in memory from
  // index 4 on when the record is saved.
  std::strcpy(settings.password, "new");
  std::string bytes = Stored(settings);
  // The password takes bytes 30 to 59 of the image: 3 letters and 27 zeros.
  EXPECT_EQ(bytes.substr(30, 30), std::string("new") + std::string(27, '\0'));
  EXPECT_EQ(bytes.find("secret"), std::string::npos);
}

TEST(ParamRecords, TextSettersCutBetweenCharactersAndSayWhenTheyDid) {
  CAppExecParams app;
  EXPECT_TRUE(app.SetCmdLine(std::string(127, 'a')));
  EXPECT_FALSE(app.SetCmdLine(std::string(126, 'a') + "\xC3\xA9"));  // é would end at byte 128
  // The length is 126 and not 127 because half of the two-byte character would be invalid UTF-8,
  // so it is dropped whole.
  EXPECT_EQ(std::strlen(app.GetCmdLine()), 126u);

  EventTrigger trigger;
  // 249 characters and the closing zero at index 249 fill the field exactly; one more character is
  // cut off and the setter answers false.
  EXPECT_TRUE(SetText(trigger.directory, std::string(249, 'd')));
  EXPECT_EQ(trigger.directory[249], '\0');
  EXPECT_FALSE(SetText(trigger.directory, std::string(250, 'd')));
  EXPECT_EQ(std::strlen(trigger.directory), 249u);
}

// The source values differ from the defaults, so a field that CopyFrom forgets shows up. The
// domain and the index path belong to the target: one keeps what was set before the copy, the
// other its default.
TEST(ParamRecords, JobSettingsCopyKeepsIdIndexPathAndDomain) {
  CJobSettings from;
  SetText(from.userName, "u");
  SetText(from.password, "p");
  SetText(from.address, "dsn");
  SetText(from.domain, "their-domain");
  SetText(from.idIndexPath, "/their/index.st");
  SetText(from.localDir, "/mbox");
  SetText(from.databaseId, "07");
  from.master = 1;
  from.databaseType = 2;
  CJobSettings to;
  SetText(to.domain, "our-domain");
  to.CopyFrom(from);
  EXPECT_STREQ(to.userName, "u");
  EXPECT_STREQ(to.password, "p");
  EXPECT_STREQ(to.address, "dsn");
  EXPECT_STREQ(to.localDir, "/mbox");
  EXPECT_STREQ(to.databaseId, "07");
  EXPECT_EQ(to.master, 1);
  EXPECT_EQ(to.databaseType, 2);
  EXPECT_STREQ(to.domain, "our-domain");
  EXPECT_STREQ(to.idIndexPath, "kestrum.st");
}

TEST(RecordList, RemoveKeepsOrderRefusesOutOfRangeAndCopyReplaces) {
  CSchedList list;
  for (int32_t id : {1001, 1002, 1003}) {
    ScheduleEntry e;
    e.jobId = id;
    list.Add(e);
  }
  // With three entries, 3 is the first index past the end. A refused removal answers 1 and must
  // leave the list alone, which the count of 2 after the one successful removal confirms.
  EXPECT_EQ(list.RemoveAt(3), 1);
  EXPECT_EQ(list.RemoveAt(-1), 1);
  EXPECT_EQ(list.GetAt(3), nullptr);
  EXPECT_EQ(list.RemoveAt(1), 0);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0)->jobId, 1001);
  EXPECT_EQ(list.GetAt(1)->jobId, 1003);

  CSchedList other;
  // This entry must be gone after the copy: a CopyFrom that appended would give a count of 3.
  other.Add(ScheduleEntry{});
  other.CopyFrom(list);
  ASSERT_EQ(other.GetCount(), 2);
  list.GetAt(0)->jobId = 7;  // the copy is its own
  EXPECT_EQ(other.GetAt(0)->jobId, 1001);
}

}  // namespace kestrum
