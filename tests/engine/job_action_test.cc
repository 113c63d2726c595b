/*
 * Checks who deletes an action's parameter record, that a clone gets a record of its own, and how
 * an action travels through a stream: an Int of -1, the action id, then the fields of the record
 * that id calls for. Input and expected output are built by hand with ByteBuilder, so the tests
 * pin the layout itself and not just a round trip.
 */
#include "engine/job/job_action.h"

#include <cstring>

#include <gtest/gtest.h>

#include "engine/record/beep_params.h"
#include "engine/record/sleep_params.h"
#include "engine/record/state_stream.h"
#include "engine/record/transport_params.h"
#include "support/byte_builder.h"

namespace kestrum {

using test::ByteBuilder;

// Ownership mistakes show up as leaks or double frees under the sanitizers.
TEST(JobAction, OwnsOnlyWhatItWasGivenToOwn) {
  // Declared outside the block to outlive the action: if the action deleted a shared record, it
  // would free this stack object.
  CSleepParams shared;
  {
    CJobAction a(10, std::make_unique<CSleepParams>());
    EXPECT_TRUE(a.OwnsRecord());
    a.ShareRecord(&shared);  // deletes the owned record
    EXPECT_FALSE(a.OwnsRecord());
    // A shared record is not the action's to hand over, so the caller gets null, not a second
    // owner.
    EXPECT_EQ(a.ReleaseRecord(), nullptr);
  }
  shared.timeout = 5;  // still alive

  CJobAction b(10, std::make_unique<CSleepParams>());
  std::unique_ptr<CParamRecord> taken = b.ReleaseRecord();
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(b.GetRecord(), nullptr);
}

TEST(JobAction, CloneOwnsAnIndependentRecordOfTheSameKind) {
  auto record = std::make_unique<CFTPTransportParams>();
  record->configType = 14;
  std::strcpy(record->remoteDirectory, "/in");
  CJobAction a(40, std::move(record));
  a.reserved = 7;
  auto copy = a.Clone();
  EXPECT_EQ(copy->actionId, 40);
  EXPECT_EQ(copy->reserved, 7);
  auto* r = dynamic_cast<CFTPTransportParams*>(copy->GetRecord());
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, a.GetRecord());
  EXPECT_EQ(r->configType, 14);
  EXPECT_STREQ(r->remoteDirectory, "/in");
}

TEST(JobAction, LoadMakesTheRecordOfTheKindsConfigurationType) {
  CStateStream in(ByteBuilder().Int(-1).Int(31).Int(440).Int(250).bytes());
  CJobAction a;
  ASSERT_EQ(a.Load(in), 0) << in.status().message();
  // Id 31 alone selects the record class; configType 6 is not in the stream and comes from the
  // record made.
  auto* beep = dynamic_cast<CBeepParams*>(a.GetRecord());
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->configType, 6);
  EXPECT_EQ(beep->frequency, 440);
  EXPECT_EQ(beep->duration, 250);
}

TEST(JobAction, UnknownIdFailsAtItsOffsetInsteadOfMisreading) {
  // The filler after the id keeps the load from failing merely for lack of data. The id starts at
  // byte 4, behind the four bytes of -1.
  CStateStream in(ByteBuilder().Int(-1).Int(7).Text("", 379).bytes());
  CJobAction a;
  EXPECT_EQ(a.Load(in), 1);
  EXPECT_EQ(a.GetRecord(), nullptr);
  const std::string& msg = in.status().message();
  EXPECT_NE(msg.find("action id 7"), std::string::npos) << msg;
  EXPECT_NE(msg.find("at byte 4"), std::string::npos) << msg;
}

TEST(JobAction, SaveWithoutRecordWritesTheKindsDefaultsSoTheFileStaysReadable) {
  CJobAction a;
  a.actionId = 10;
  CStateStream out;
  a.Save(out);
  // A reader picks the record by id and expects its fields next, so id 10 is still followed by its
  // default, 1000.
  EXPECT_EQ(out.bytes(), ByteBuilder().Int(-1).Int(10).Int(1000).bytes());
}

}  // namespace kestrum
