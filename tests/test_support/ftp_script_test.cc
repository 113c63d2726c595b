// scripts/lib/ftp.sh, which scripts/test uses to start the tests' FTP server.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_files.h"

namespace kestrum::test {
namespace {

// A server that starts but never listens must fail the start, saying what
// it wrote, instead of handing its port to the tests.
TEST(FtpScript, AServerThatNeverListensFailsTheStartAndShowsItsOutput) {
  if (geteuid() != 0) GTEST_SKIP() << "ftp_start runs its server only as root";
  TempDir dir;
  const std::string fake = dir.File("vsftpd");
  WriteFile(fake, "#!/bin/sh\necho 'fake server: no socket for you' >&2\nexec sleep 30\n");
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  std::string output;
  const int status = RunTool({"bash", "-c",
                              "VSFTPD_BIN=$2; source \"$1/scripts/lib/ports.sh\"; "
                              "source \"$1/scripts/lib/ftp.sh\"; ftp_start",
                              "bash", KESTRUM_SOURCE_DIR, fake},
                             &output);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("does not listen"), std::string::npos) << output;
  EXPECT_NE(output.find("fake server: no socket for you"), std::string::npos) << output;
}

}  // namespace
}  // namespace kestrum::test
