#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "byte_builder.h"
#include "platform/status.h"

namespace kestrum::test {

// A file damaged in one place: what was done to it, its bytes, and a piece
// of the error text that must say what is wrong.
struct MalformedCase {
  const char* what;
  std::string bytes;
  const char* says;
};

// Writes each case's bytes at `path` and expects Reader::Open to refuse the
// file as malformed, naming the file and what is wrong with it.
template <class Reader>
void ExpectEachRefused(const std::vector<MalformedCase>& cases, const std::string& path) {
  for (const MalformedCase& c : cases) {
    Spill(path, c.bytes);
    Result<std::unique_ptr<Reader>> r = Reader::Open(path);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.status().code(), Reader::kMalformed) << c.what;
    EXPECT_NE(r.status().message().find(path), std::string::npos) << c.what << ": " << r.status().message();
    EXPECT_NE(r.status().message().find(c.says), std::string::npos) << c.what << ": " << r.status().message();
  }
}

}  // namespace kestrum::test
