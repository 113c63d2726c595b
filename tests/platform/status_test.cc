/*
 * Covers how a Status carries a message and a code, alone, inside a Result and inside a thrown
 * KestrumError.
 */
#include "platform/status.h"
#include "platform/error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace kestrum {

TEST(Status, ErrnoTextNamesWhatFailedAndWhy) {
  Status s = Status::FromErrno("open /x/y", ENOENT);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.code(), ENOENT);
  EXPECT_EQ(s.message(), "open /x/y: No such file or directory");
}

TEST(Status, ErrorWithoutCodeIsStillAFailure) {
  EXPECT_TRUE(Status::Ok().ok());
  // Without a code the error gets -1, so it cannot pass for success.
  EXPECT_EQ(Status::Error("bad").code(), -1);
  Result<int> r(Status::Error("none"));
  EXPECT_FALSE(r.ok());
}

TEST(Status, KestrumErrorCarriesItsStatus) {
  try {
    throw KestrumError(Status::Error("the table cannot be read", 14));
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the table cannot be read");
    EXPECT_EQ(dynamic_cast<const KestrumError&>(e).status().code(), 14);
  }
}

}  // namespace kestrum
