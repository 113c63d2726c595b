#include "platform/status.h"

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
  EXPECT_EQ(Status::Error("bad").code(), -1);
  Result<int> r(Status::Error("none"));
  EXPECT_FALSE(r.ok());
}

}  // namespace kestrum
