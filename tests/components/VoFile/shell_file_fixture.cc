#include "shell_file_fixture.h"

namespace kestrum::test {

void ShellFileFixture::SetUp() {
  VoFileTest::SetUp();
  shell_ = NewShellFile();
  ASSERT_TRUE(shell_);
}

void ShellFileFixture::TearDown() {
  shell_.Reset();
  VoFileTest::TearDown();
}

HRESULT ShellFileFixture::Run(int16_t function, const std::string& from, const std::string& to,
                              int32_t files_only, int32_t create_dest) {
  EXPECT_EQ(shell_->put_Function(function), S_OK);
  EXPECT_EQ(PutText(shell_.get(), &IvoShellFile::put_From, from), S_OK);
  EXPECT_EQ(PutText(shell_.get(), &IvoShellFile::put_To, to), S_OK);
  EXPECT_EQ(shell_->put_FilesOnly(files_only), S_OK);
  EXPECT_EQ(shell_->put_CreateDestDirectories(create_dest), S_OK);
  TakeErrorText();
  HRESULT hr = shell_->Execute();
  error_ = TakeErrorText();
  return hr;
}

}  // namespace kestrum::test
