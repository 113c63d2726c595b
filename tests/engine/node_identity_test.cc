/*
 * Saves node identities to a state stream and loads them back, pinning the byte layout, the fields
 * left out of it and the error for a cut stream.
 */
#include "engine/record/node_identity.h"

#include <gtest/gtest.h>

#include "engine/record/state_stream.h"

namespace kestrum {

TEST(NodeIdentity, StoredFormIsSeventyBytesInFieldOrder) {
  CNodeIdentity id;
  id.SetId(1001);
  id.SetName("Nightly");
  id.reserved = 3;
  id.startOnLoad = 0;
  id.runOnLoad = 1;
  id.period = 250;
  CStateStream out;
  ASSERT_EQ(id.Save(out), 1);
  const std::string& b = out.bytes();
  ASSERT_EQ(b.size(), CNodeIdentity::kStoredSize);
  // 1001 is 0x03E9, low byte first; the explicit length keeps the zero bytes.
  EXPECT_EQ(b.substr(0, 4), std::string("\xE9\x03\0\0", 4));
  EXPECT_EQ(b.substr(4, 8), std::string("Nightly\0", 8));
  // Four 4-byte integers from 54 to 70: reserved, startOnLoad, runOnLoad, period (250 is 0xFA).
  EXPECT_EQ(b.substr(54, 16), std::string("\3\0\0\0\0\0\0\0\1\0\0\0\xFA\0\0\0", 16));
}

TEST(NodeIdentity, LoadGivesBackWhatWasSavedAndKeepsRetryDefaults) {
  CNodeIdentity a;
  a.SetId(1002);
  a.SetName("Copy");
  a.retryCount = 9;
  CStateStream out;
  a.Save(out);
  CStateStream in(out.bytes());
  CNodeIdentity b;
  ASSERT_EQ(b.Load(in), 1);
  EXPECT_EQ(b.GetId(), 1002);
  EXPECT_STREQ(b.GetName(), "Copy");
  // The retry fields are not stored, so the 9 set in `a` is lost.
  EXPECT_EQ(b.retryDelay, 5000);
  EXPECT_EQ(b.retryCount, 0);
}

TEST(NodeIdentity, CutDocumentFailsWithOffset) {
  CNodeIdentity a;
  CStateStream out;
  a.Save(out);
  // 60 bytes leave half of startOnLoad, which begins at 58; the error gives that start, not the
  // cut.
  CStateStream in(out.bytes().substr(0, 60));
  CNodeIdentity b;
  EXPECT_EQ(b.Load(in), 0);
  EXPECT_NE(in.status().message().find("at byte 58"), std::string::npos) << in.status().message();
}

}  // namespace kestrum
