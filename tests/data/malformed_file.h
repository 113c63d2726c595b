#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"
#include "support/byte_builder.h"
#include "support/test_files.h"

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
    WriteFile(path, c.bytes);
    Result<std::unique_ptr<Reader>> r = Reader::Open(path);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.status().code(), Reader::kMalformed) << c.what;
    EXPECT_NE(r.status().message().find(path), std::string::npos) << c.what << ": " << r.status().message();
    EXPECT_NE(r.status().message().find(c.says), std::string::npos) << c.what << ": " << r.status().message();
  }
}

// Writes every cut-off beginning of `bytes` at `path` and expects Reader::Open
// to take exactly those of the lengths in `whole` (a file cut right after a
// complete part is a shorter whole file) and refuse the others.
template <class Reader>
void ExpectOnlyWholeCutsOpen(const std::string& bytes, const std::vector<size_t>& whole, const std::string& path) {
  for (size_t n = 0; n < bytes.size(); ++n) {
    WriteFile(path, bytes.substr(0, n));
    Result<std::unique_ptr<Reader>> r = Reader::Open(path);
    const bool isWhole = std::find(whole.begin(), whole.end(), n) != whole.end();
    EXPECT_EQ(r.ok(), isWhole) << "cut after " << n << " bytes: " << r.status().message();
  }
}

}  // namespace kestrum::test
