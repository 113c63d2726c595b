// The FTP client against a real server (vsftpd, started by scripts/test).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>

#include "support/services.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "vosock_test.h"

namespace kestrum::test {
namespace {

// The standard fixes the output of mt19937, so a given size and seed yield the same bytes on each
// run. The cast keeps the low 8 bits of each number, so NULs and line breaks turn up among the
// bytes.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// Sees one directory from two sides: server_dir_ is its path on this machine's disk, remote_dir_
// the path the client names over FTP. Tests place and check files through the first and hand the
// second to the client, so a result is checked without relying on the client itself.
class FtpClientTest : public FtpClientFixture {
 protected:
  void SetUp() override {
    FtpClientFixture::SetUp();
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_PORT", port_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_USER", user_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_REMOTE_DIR", remote_root_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_ROOT", server_root_);
    // Each test works in a directory of its own, as tests run side by side.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The test's name keeps tests apart, the process id keeps apart two runs of the same test.
    name += "-" + std::to_string(getpid());
    server_dir_ = server_root_ + "/" + name;
    remote_dir_ = remote_root_ + "/" + name;
    std::filesystem::create_directory(server_dir_);
    // The server may write under another account. The mode of create_directory is narrowed by the
    // umask, that of chmod is not.
    chmod(server_dir_.c_str(), 0777);
  }
  void TearDown() override {
    // TearDown runs even when SetUp ended early; server_dir_ is then still empty and there is
    // nothing to remove.
    if (!server_dir_.empty()) std::filesystem::remove_all(server_dir_);
    FtpClientFixture::TearDown();
  }

  // Puts the server's address and the given user on the client.
  void Configure(const std::string& user) {
    ASSERT_EQ(PutText(client_.get(), &IvoFTPClient::put_Address, "127.0.0.1"), S_OK);
    // The property is a signed 16-bit number, so a port above 32767 goes in as a negative one:
    // 50000 becomes 50000 - 65536 = -15536.
    ASSERT_EQ(client_->put_Port(static_cast<int16_t>(std::stoi(port_))), S_OK);
    ASSERT_EQ(PutText(client_.get(), &IvoFTPClient::put_Username, user), S_OK);
    ASSERT_EQ(PutText(client_.get(), &IvoFTPClient::put_Password, "kestrum@example.net"), S_OK);
  }
  // Logs in and changes to the test's directory.
  void ConnectToTestDir() {
    Configure(user_);
    ASSERT_EQ(client_->Connect(), S_OK) << TakeErrorText();
    ASSERT_EQ(Call(&IvoFTPClient::ChangeDir, remote_dir_), S_OK) << TakeErrorText();
  }

  // The names of the last listing.
  std::set<std::string> ListedNames() {
    // A set, so that comparisons do not depend on the order in which the server lists its files.
    std::set<std::string> names;
    int16_t count = 0;
    EXPECT_EQ(client_->GetFileCount(&count), S_OK);
    for (int16_t i = 0; i < count; ++i) {
      // Room for 42 characters and the closing NUL, which the conversion to a string below relies
      // on.
      uint8_t name[43];
      EXPECT_EQ(client_->GetFileName(name, i), S_OK);
      names.insert(reinterpret_cast<char*>(name));
    }
    return names;
  }

  std::string port_, user_, remote_root_, server_root_;
  std::string server_dir_, remote_dir_;
};

TEST_F(FtpClientTest, NewClientHasItsDefaultsAndRefusesWorkUntilConnected) {
  // The starting values differ from the expected defaults, so a getter that returns S_OK without
  // writing its result is noticed.
  int16_t port = 0, data_port = -1;
  int32_t file_list = 0;
  EXPECT_EQ(client_->get_Port(&port), S_OK);
  EXPECT_EQ(client_->get_DataPort(&data_port), S_OK);
  EXPECT_EQ(client_->get_FileList(&file_list), S_OK);
  EXPECT_EQ(port, 21);
  EXPECT_EQ(data_port, 0);
  EXPECT_EQ(file_list, 1);
  EXPECT_EQ(GetText(client_.get(), &IvoFTPClient::get_Address), "");
  // S_FALSE is a success code too, so SUCCEEDED() cannot tell the two answers of IsConnected
  // apart; compare with S_OK or S_FALSE.
  EXPECT_EQ(client_->IsConnected(), S_FALSE);

  EXPECT_EQ(Call(&IvoFTPClient::ChangeDir, "/pub"), E_FAIL);
  EXPECT_NE(TakeErrorText().find("not connected"), std::string::npos);
  EXPECT_EQ(client_->ReadCurrDir(), E_FAIL);
  EXPECT_EQ(client_->Disconnect(), S_OK);  // nothing to close
}

TEST_F(FtpClientTest, LogsInKeepsAliveAndLogsOut) {
  ConnectToTestDir();
  EXPECT_EQ(client_->IsConnected(), S_OK);
  EXPECT_EQ(client_->KeepLive(), S_OK);
  EXPECT_EQ(client_->Disconnect(), S_OK);
  EXPECT_EQ(client_->IsConnected(), S_FALSE);
  EXPECT_EQ(client_->KeepLive(), E_FAIL);
}

TEST_F(FtpClientTest, RefusedLoginFailsWithTheServersText) {
  Configure("kestrum-nobody");
  EXPECT_EQ(client_->Connect(), E_FAIL);
  EXPECT_NE(TakeErrorText().find("anonymous"), std::string::npos);  // "anonymous only"
  EXPECT_EQ(client_->IsConnected(), S_FALSE);
}

// A server that cannot be reached gives E_ABORT, whereas a refused login gives E_FAIL: callers can
// tell the two apart by the result alone.
TEST_F(FtpClientTest, UnreachableServersFailConnect) {
  Configure(user_);
  // The top-level domain .invalid is reserved and never resolves, so this fails at the name
  // lookup; the second half fails at the TCP connection instead.
  ASSERT_EQ(PutText(client_.get(), &IvoFTPClient::put_Address, "no-such-host.invalid"), S_OK);
  EXPECT_EQ(client_->Connect(), E_ABORT);
  EXPECT_NE(TakeErrorText().find("no-such-host.invalid"), std::string::npos);

  ASSERT_EQ(PutText(client_.get(), &IvoFTPClient::put_Address, "127.0.0.1"), S_OK);
  ASSERT_EQ(client_->put_Port(1), S_OK);  // nobody listens on port 1
  EXPECT_EQ(client_->Connect(), E_ABORT);
  EXPECT_EQ(client_->IsConnected(), S_FALSE);
}

TEST_F(FtpClientTest, UploadsAndDownloadsAreByteExact) {
  ConnectToTestDir();
  ASSERT_EQ(client_->SetType(1), S_OK);
  // Zero covers the empty file. 10511 to 10513 step across 10512, and 3 * 10512 = 31536 is an
  // exact multiple of it, so bytes lost or repeated at such an edge show up.
  const size_t sizes[] = {0, 1, 10511, 10512, 10513, 3 * 10512, 12345, 250007};
  for (size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
    std::string name = "f" + std::to_string(size) + ".cab";
    WriteFile(local_.File(name), bytes);
    ASSERT_EQ(Call(&IvoFTPClient::WriteFile, local_.File(name), name), S_OK) << TakeErrorText();
    // The upload is compared on the server's disk before it is fetched back; otherwise a fault in
    // the upload could be undone by the same fault in the download.
    EXPECT_EQ(ReadFile(server_dir_ + "/" + name), bytes);
    // Each round downloads over the "back" of the round before. When 12345 bytes follow 31536, a
    // file that was not replaced whole would show an old tail.
    ASSERT_EQ(Call(&IvoFTPClient::ReadFile, name, local_.File("back")), S_OK) << TakeErrorText();
    EXPECT_EQ(ReadFile(local_.File("back")), bytes);
  }
  // Data ports of vsftpd lie above 32767: the 16-bit property holds them
  // as negative numbers and transfers still reach them.
  int16_t data_port = 0;
  EXPECT_EQ(client_->get_DataPort(&data_port), S_OK);
  // Port 40000, for one, reads as 40000 - 65536 = -25536, hence a test for nonzero and not for a
  // positive number.
  EXPECT_NE(data_port, 0);
}

TEST_F(FtpClientTest, ListsNamesInBothFormsKeepingBlanks) {
  WriteFile(server_dir_ + "/kst01M.01M", std::string(1234, 'x'));
  WriteFile(server_dir_ + "/two words.cab", "y");
  WriteFile(server_dir_ + "/" + std::string(42, 'n'), "z");   // fits the name field
  WriteFile(server_dir_ + "/" + std::string(43, 'l'), "z");   // does not: passed over
  ConnectToTestDir();
  const std::set<std::string> expected{"kst01M.01M", "two words.cab", std::string(42, 'n')};

  ASSERT_EQ(client_->ReadCurrDir(), S_OK) << TakeErrorText();
  EXPECT_EQ(ListedNames(), expected);

  // A new client has FileList 1, so the listing above used that form. This one must give the same
  // names, and its sizes are checked as well.
  ASSERT_EQ(client_->put_FileList(0), S_OK);
  ASSERT_EQ(client_->ReadCurrDir(), S_OK) << TakeErrorText();
  EXPECT_EQ(ListedNames(), expected);
  int16_t count = 0;
  client_->GetFileCount(&count);
  // The position of an entry is up to the server, so the file is found by name and its size read
  // at the same index. The comparison above has already shown that the name is in the list.
  for (int16_t i = 0; i < count; ++i) {
    uint8_t name[43];
    client_->GetFileName(name, i);
    int16_t size = 0;
    ASSERT_EQ(client_->GetFileSize(&size, i), S_OK);
    if (std::string(reinterpret_cast<char*>(name)) == "kst01M.01M") {
      EXPECT_EQ(size, 1234);
    }
  }
  // Valid indexes run from 0 to count - 1, so count and -1 are the nearest ones outside. The
  // filled buffer shows that a refused call writes nothing.
  uint8_t name[43] = "untouched";
  EXPECT_EQ(client_->GetFileName(name, count), E_INVALIDARG);
  EXPECT_EQ(client_->GetFileName(name, -1), E_INVALIDARG);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "untouched");
}

TEST_F(FtpClientTest, ALongListingArrivesWhole) {
  std::set<std::string> expected;
  for (int i = 0; i < 600; ++i) {
    // Starting at 100000 keeps the names equally long: 29 characters each, well within the 42 that
    // a listing entry can hold.
    std::string name = "kst" + std::to_string(100000 + i) + "S.long-listing-entry";
    WriteFile(server_dir_ + "/" + name, "");
    expected.insert(name);
  }
  ConnectToTestDir();
  ASSERT_EQ(client_->ReadCurrDir(), S_OK) << TakeErrorText();  // about 20 KB: several reads
  EXPECT_EQ(ListedNames(), expected);
}

// The result tells who refused: E_ABORT stands for the server's refusal, E_HANDLE for a local file
// that cannot be opened or created.
TEST_F(FtpClientTest, RefusedAndMissingTransfersFailAndChangeNothing) {
  ConnectToTestDir();
  // A missing remote file: the server's text, and an earlier local file stays.
  WriteFile(local_.File("earlier"), "keep me");
  EXPECT_EQ(Call(&IvoFTPClient::ReadFile, "missing.cab", local_.File("earlier")), E_ABORT);
  EXPECT_EQ(TakeErrorText(), "Failed to open file.");
  EXPECT_EQ(ReadFile(local_.File("earlier")), "keep me");
  // One entry in the directory means that the failed download left no scratch file beside
  // "earlier".
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local_.path()), {}), 1);

  // A refused upload (the anonymous root is not writable).
  WriteFile(local_.File("up"), "data");
  EXPECT_EQ(Call(&IvoFTPClient::WriteFile, local_.File("up"), "/refused.cab"), E_ABORT);
  EXPECT_FALSE(TakeErrorText().empty());

  // A local file that cannot be read, or created: nothing reaches the server.
  EXPECT_EQ(Call(&IvoFTPClient::WriteFile, local_.File("none"), "none.cab"), E_HANDLE);
  EXPECT_NE(TakeErrorText().find(local_.File("none")), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(server_dir_ + "/none.cab"));
  // The remote file exists, so only the missing local directory can make the download fail.
  WriteFile(server_dir_ + "/there.cab", "x");
  EXPECT_EQ(Call(&IvoFTPClient::ReadFile, "there.cab", local_.File("no/such/dir/x")), E_HANDLE);

  EXPECT_EQ(Call(&IvoFTPClient::DeleteFile, "missing.cab"), E_ABORT);
  EXPECT_EQ(TakeErrorText(), "Delete operation failed.");
  EXPECT_EQ(Call(&IvoFTPClient::ChangeDir, "missing-dir"), E_ABORT);
  // After all these refusals the connection still serves.
  EXPECT_EQ(client_->KeepLive(), S_OK);
}

TEST_F(FtpClientTest, ManagesDirectoriesAndRenamesFiles) {
  ConnectToTestDir();
  ASSERT_EQ(Call(&IvoFTPClient::CreateDir, "sub"), S_OK);
  ASSERT_EQ(Call(&IvoFTPClient::ChangeDir, "sub"), S_OK);
  WriteFile(local_.File("c"), "cabinet");
  ASSERT_EQ(Call(&IvoFTPClient::WriteFile, local_.File("c"), "kst01M.01M_"), S_OK);
  ASSERT_EQ(Call(&IvoFTPClient::RenameFile, "kst01M.01M_", "kst01M.01M"), S_OK);
  EXPECT_EQ(ReadFile(server_dir_ + "/sub/kst01M.01M"), "cabinet");
  EXPECT_FALSE(std::filesystem::exists(server_dir_ + "/sub/kst01M.01M_"));
  EXPECT_EQ(Call(&IvoFTPClient::RenameFile, "gone", "x"), E_ABORT);
  ASSERT_EQ(Call(&IvoFTPClient::DeleteFile, "kst01M.01M"), S_OK);
  // "sub" is a relative name, so the client has to step out of it first. The file was deleted
  // before that because the server removes only an empty directory.
  ASSERT_EQ(client_->ChangeDirUp(), S_OK);
  ASSERT_EQ(Call(&IvoFTPClient::DeleteDir, "sub"), S_OK);
  EXPECT_FALSE(std::filesystem::exists(server_dir_ + "/sub"));
}

TEST_F(FtpClientTest, LineBreaksInArgumentsAreRefusedNeverSent) {
  // A line break ends an FTP command, so text after it would reach the server as a second command.
  // This file is the bystander: it survives only if no such DELE was carried out.
  WriteFile(server_dir_ + "/victim.cab", "precious");
  ConnectToTestDir();
  for (const char* name : {"x\nDELE victim.cab", "x\rDELE victim.cab", "x\r\nDELE victim.cab"}) {
    EXPECT_EQ(Call(&IvoFTPClient::DeleteFile, name), E_INVALIDARG);
    EXPECT_NE(TakeErrorText().find("line break"), std::string::npos);
  }
  EXPECT_EQ(Call(&IvoFTPClient::RenameFile, "victim.cab", "y\nDELE victim.cab"), E_INVALIDARG);
  // The local file has to exist, so that the remote name is the only reason left for a refusal.
  WriteFile(local_.File("l"), "l");
  EXPECT_EQ(Call(&IvoFTPClient::WriteFile, local_.File("l"), "a\nDELE victim.cab"), E_INVALIDARG);
  EXPECT_EQ(Call(&IvoFTPClient::ReadFile, "a\nDELE victim.cab", local_.File("r")), E_INVALIDARG);
  EXPECT_EQ(ReadFile(server_dir_ + "/victim.cab"), "precious");
  // Had anything extra been sent, its reply would still be waiting and would be taken for the
  // answer to this command.
  EXPECT_EQ(client_->KeepLive(), S_OK);

  // A name too long for a command line is refused whole, never cut.
  EXPECT_EQ(Call(&IvoFTPClient::WriteFile, local_.File("l"), std::string(94, 'a')), E_INVALIDARG);
  // Together with the line above this pins the limit from both sides: 94 characters are refused,
  // 93 go through. ChangeDir has a limit of its own.
  EXPECT_EQ(Call(&IvoFTPClient::WriteFile, local_.File("l"), std::string(93, 'a')), S_OK);
  EXPECT_EQ(Call(&IvoFTPClient::ChangeDir, std::string(147, 'd')), E_INVALIDARG);
}

}  // namespace
}  // namespace kestrum::test
