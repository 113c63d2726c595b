#include "engine/transport/mszip_cabinet_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_files.h"

namespace kestrum {
namespace {

using test::ReadFile;
using test::RunTool;
using test::TempDir;
using test::WriteFile;

// The cabinet of `source` written by `threads` threads.
std::string Pack(const TempDir& dir, const std::string& source, unsigned threads) {
  const std::string cab = dir.File("t" + std::to_string(threads) + ".cab");
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(cab.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(in, 0);
  EXPECT_GE(out, 0);
  const CabinetEntry entry{"kst02S.dat", ReadFile(source).size(), 0x5821, 0x6000, 0x20, 12345};
  Status st = WriteMszipCabinet(in, entry, out, threads);
  EXPECT_TRUE(st.ok()) << st.message();
  ::close(in);
  ::close(out);
  return cab;
}

// Blocks deflated side by side make the very bytes one thread makes, over
// rounds of blocks and a short last block, and an independent reader takes
// them back.
TEST(MszipCabinetWriter, ThreadsSideBySideWriteTheSameCabinetAsOne) {
  TempDir dir;
  std::mt19937 gen(11);
  std::string bytes;
  // Text that compresses, with random runs that do not: blocks of unequal size.
  while (bytes.size() < 5 * 1024 * 1024 + 12345) {
    bytes += "row " + std::to_string(bytes.size()) + ";name;12/31/2023 23:59:59;";
    if (gen() % 7 == 0)
      for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(gen());
  }
  WriteFile(dir.File("kst02S.dat"), bytes);
  const std::string one = ReadFile(Pack(dir, dir.File("kst02S.dat"), 1));
  for (unsigned threads : {2u, 3u, 4u}) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(ReadFile(Pack(dir, dir.File("kst02S.dat"), threads)) == one);
  }
  TempDir out;
  std::string listing;
  ASSERT_EQ(RunTool({"cabextract", "-q", "-d", out.path(), dir.File("t3.cab")}, &listing), 0) << listing;
  EXPECT_TRUE(ReadFile(out.File("kst02S.dat")) == bytes);
}

}  // namespace
}  // namespace kestrum
