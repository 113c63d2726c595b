#include "engine/transport/file_transport.h"
#include "engine/transport/cabinet_packer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/services/activity_log.h"
#include "engine/transport/cabinet_packer.h"
#include "engine/manager/job_manager.h"
#include "engine/node_test_support.h"
#include "support/test_files.h"
#include "engine/transport/transport_exp.h"
#include "engine/transport_test_support.h"
#include "engine/transport/mailbox_file.h"
#include "platform/scratch_files.h"
#include "platform/text_field.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

using test::Exists;
using test::FileList;
using test::ListDir;
using test::ReadFile;
using test::RunTool;
using test::TempDir;
using test::Thrown;
using test::WriteFile;

using Names = std::vector<std::string>;

// A mailbox directory shared by a master (database 01) and two slaves
// (databases 02 and 03), each with its local exchange directory.
class FileTransportTest : public ::testing::Test {
 protected:
  // Where the transports log; none unless a test writes a log.
  LogSink* logSink_ = nullptr;

 public:  // the shared transport checks drive the fixture
  void SetUp() override {
    for (const char* d : {"mailbox", "MBox1001", "MBox1002", "MBox1003"})
      ASSERT_EQ(mkdir(site_.File(d).c_str(), 0777), 0);
  }

  std::string Mailbox() const { return site_.File("mailbox"); }
  std::string Local(int job) const { return site_.File("MBox" + std::to_string(job)) + "/"; }

  // Does what the interchange does for a send of node `tag` from job `job`,
  // up to the deletion of the local cabinet.
  void Send(int job, const std::string& tag, const std::string& rows, const char* address = "") {
    WriteFile(Local(job) + "kst" + tag + ".dat", rows);
    CFileTransport t(JobLog(logSink_, job));
    Prepare(t, job, CTransport::kSend, tag, "kst" + tag + ".");
    ASSERT_EQ(t.Connect(address, "user", "secret"), 0);
    ASSERT_EQ(t.Transfer(), 0);
    t.DeleteCabinet();
  }

  // Does what the interchange does for a receive with the partner's letter;
  // answers the file list.
  Names Receive(int job, const std::string& letter) {
    CFileTransport t(JobLog(logSink_, job));
    Prepare(t, job, CTransport::kReceive, letter, "");
    t.Connect("", "", "");
    t.Transfer();
    return FileList(t);
  }

  void Prepare(CTransport& t, int job, int direction, const std::string& tag, const std::string& name) {
    EXPECT_EQ(t.Open(), 0);
    t.SetRemoteDirectory(Mailbox());
    t.SetLocalDirectory(Local(job));
    t.SetDirection(direction);
    t.SetTag(tag);
    t.SetCurrentName(name);
  }

  TempDir site_;
};

TEST_F(FileTransportTest, SlaveSendReachesTheMasterAndTheMailboxKeepsIt) {
  test::ExpectSlaveSendReachesTheMaster(*this);
}

TEST_F(FileTransportTest, SendReplacesTheNodesEarlierCabinetsOnly) {
  WriteFile(Mailbox() + "/kst01M.01M", "old cabinet");
  WriteFile(Mailbox() + "/copy.01M", "another old one");
  WriteFile(Mailbox() + "/kst01M.01M_", "half of a failed placing");
  WriteFile(Mailbox() + "/kst02S.02S", "the slave's");
  Send(1001, "01M", "master rows");
  EXPECT_EQ(ListDir(Mailbox()), (Names{"kst01M.01M", "kst02S.02S"}));
  EXPECT_EQ(ReadFile(Mailbox() + "/kst02S.02S"), "the slave's");
  EXPECT_EQ(Receive(1002, "M"), Names{Local(1002) + "kst01M.dat"});
  EXPECT_EQ(ReadFile(Local(1002) + "kst01M.dat"), "master rows");
}

TEST_F(FileTransportTest, MasterReceivesEverySlaveInNameOrder) {
  mkdir((Mailbox() + "/folder.05S").c_str(), 0777);
  test::ExpectMasterReceivesEverySlave(*this);
}

TEST_F(FileTransportTest, ReceiveWithoutPartnerFilesFails) {
  WriteFile(Mailbox() + "/kst02S.02S_", "still being placed");
  WriteFile(Mailbox() + "/kst01M.01M_", "still being placed");
  WriteFile(Mailbox() + "/notes.txt", "not a cabinet name");
  for (const char* letter : {"S", "M"}) {
    SCOPED_TRACE(letter);
    CFileTransport t(JobLog(logSink_, 1002));
    Prepare(t, 1002, CTransport::kReceive, letter, "");
    t.Connect("", "", "");
    auto [text, code] = Thrown([&] { t.Transfer(); });
    EXPECT_EQ(text, "No files from slaves on remote mailbox " + Mailbox());
    EXPECT_EQ(code, 15);
    EXPECT_EQ(t.GetFileList().GetCount(), 0);
  }
}

TEST_F(FileTransportTest, NamesThatAreNotPlainArePassedOverAndLogged) {
  test::LogOnDisk log(site_.File("activity.txt"));
  logSink_ = &log.sink();
  ASSERT_TRUE(log.Ready());

  Send(1002, "02S", "good");
  for (const char* bad : {"..S", "x..02S", "sub\\kst03S.03S", "..\\..\\kst03S.03S", "line\n..03S"})
    WriteFile(Mailbox() + "/" + bad, ReadFile(Mailbox() + "/kst02S.02S"));
  EXPECT_EQ(Receive(1001, "S"), Names{Local(1001) + "kst02S.dat"});
  EXPECT_EQ(ListDir(Local(1001)), Names{"kst02S.dat"});
  Names logged = log.WaitForLines(5);
  // The log writes on its own thread: look at the site only once its lines are there.
  EXPECT_EQ(ListDir(site_.path()), (Names{"MBox1001", "MBox1002", "MBox1003", "activity.txt", "mailbox"}));
  std::sort(logged.begin(), logged.end());
  const std::string line = "; 1001; Passed over mailbox file with unsafe name ; ";
  EXPECT_EQ(logged, (Names{line + "..S", line + "..\\..\\kst03S.03S", line + "line\\n..03S",
                           line + "sub\\kst03S.03S", line + "x..02S"}));
}

TEST_F(FileTransportTest, ABadCabinetEndsTheReceiveAndOnlyTheMailboxKeepsIt) {
  Send(1002, "02S", "fine");
  WriteFile(Mailbox() + "/kst03S.03S", "VOREPL_ID;NAME\n");
  CFileTransport t(JobLog(logSink_, 1001));
  Prepare(t, 1001, CTransport::kReceive, "S", "");
  t.Connect("", "", "");
  auto [text, code] = Thrown([&] { t.Transfer(); });
  EXPECT_EQ(text.rfind("Error decompressing file " + Local(1001) + "kst03S.03S: ", 0), 0u) << text;
  EXPECT_NE(text.find("not a valid cabinet"), std::string::npos) << text;
  EXPECT_EQ(code, 11);
  EXPECT_EQ(FileList(t), Names{Local(1001) + "kst02S.dat"}) << "what was unpacked before stays listed";
  EXPECT_EQ(ListDir(Local(1001)), Names{"kst02S.dat"}) << "the fetched copy is removed";
  EXPECT_EQ(ListDir(Mailbox()), (Names{"kst02S.02S", "kst03S.03S"}));
}

// The mailbox is shared with partners: a link a partner put under the
// scratch name of a send is replaced, never written through.
TEST_F(FileTransportTest, SendNeverWritesThroughALinkAtItsScratchName) {
  const std::string victim = site_.File("precious");
  WriteFile(victim, "the job can write here");
  ASSERT_EQ(symlink(victim.c_str(), (Mailbox() + "/kst01M.01M_").c_str()), 0);
  Send(1001, "01M", "master rows");
  EXPECT_EQ(ReadFile(victim), "the job can write here");
  EXPECT_EQ(ListDir(Mailbox()), Names{"kst01M.01M"});
  std::string out;
  EXPECT_EQ(RunTool({"cabextract", "-t", Mailbox() + "/kst01M.01M"}, &out), 0) << out;
}

// A receive takes regular files only: a link is not followed (its target
// could be any file the job can read), and a FIFO is not waited on.
TEST_F(FileTransportTest, ReceiveTakesOnlyRegularFilesAndFollowsNoLink) {
  Send(1002, "02S", "good");
  Send(1003, "03S", "readable through the link");
  const std::string hidden = site_.File("hidden.03S");
  ASSERT_EQ(rename((Mailbox() + "/kst03S.03S").c_str(), hidden.c_str()), 0);
  chmod(hidden.c_str(), 0600);
  ASSERT_EQ(symlink(hidden.c_str(), (Mailbox() + "/kst03S.03S").c_str()), 0);
  ASSERT_EQ(mkfifo((Mailbox() + "/kst04S.04S").c_str(), 0666), 0);
  EXPECT_EQ(Receive(1001, "S"), Names{Local(1001) + "kst02S.dat"});
  EXPECT_EQ(ListDir(Local(1001)), Names{"kst02S.dat"});
}

// The copy step itself, given what a partner may put in place of a cabinet
// between the listing and the open.
TEST(MailboxFile, FetchTakesOnlyARegularFileAndMakesAPrivateCopy) {
  TempDir dir;
  WriteFile(dir.File("cabinet"), "cabinet bytes");
  WriteFile(dir.File("secret"), "not for partners");
  ASSERT_EQ(symlink(dir.File("secret").c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0777), 0);
  WriteFile(dir.File("big"), std::string(101, 'b'));
  struct Case {
    const char* from;
    const char* error;  // a part of the failure, or "" for success
  };
  const Case cases[] = {
      {"cabinet", ""},
      {"link", "is a symbolic link"},
      {"fifo", "is not a regular file"},
      {"folder", "is not a regular file"},
      {"big", "is 101 bytes, more than the 100 a cabinet may carry"},
      {"missing", "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string to = dir.File(std::string("copy-of-") + c.from);
    Status st = FetchMailboxFile(dir.File(c.from), to, 100);
    if (*c.error == '\0') {
      ASSERT_TRUE(st.ok()) << st.message();
      EXPECT_EQ(ReadFile(to), "cabinet bytes");
      struct stat sb;
      ASSERT_EQ(stat(to.c_str(), &sb), 0);
      EXPECT_EQ(sb.st_mode & 0777, 0600u);
    } else {
      EXPECT_NE(st.message().find(c.error), std::string::npos) << st.message();
      EXPECT_FALSE(Exists(to));
    }
  }
  // A link standing at the local name is replaced, not written through.
  ASSERT_EQ(symlink(dir.File("secret").c_str(), dir.File("local").c_str()), 0);
  ASSERT_TRUE(FetchMailboxFile(dir.File("cabinet"), dir.File("local"), 100).ok());
  EXPECT_EQ(ReadFile(dir.File("secret")), "not for partners");
  EXPECT_EQ(ReadFile(dir.File("local")), "cabinet bytes");
}

// Scratch files of a run that was killed (a download, a pack, an unpack)
// are removed by the next run of the job; other files, and a scratch file
// that a living writer holds, stay.
TEST_F(FileTransportTest, TheNextRunRemovesWhatAKilledRunLeft) {
  const Names leftovers = {"kst02S.02S.part-4242-0-17", "kst02S.dat.aB3xYz_", "kst01M.01M.Qw12Er_"};
  for (const std::string& name : leftovers) WriteFile(Local(1001) + name, "left behind");
  for (const char* name : {"notes.part-one", "keep.txt", "short_"}) WriteFile(Local(1001) + name, "mine");
  WriteFile(Local(1001) + "kst03S.03S.part-1-2-3", "still being written");
  int held = open((Local(1001) + "kst03S.03S.part-1-2-3").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(LockScratchFile(held));

  Send(1002, "02S", "rows");
  EXPECT_EQ(Receive(1001, "S"), Names{Local(1001) + "kst02S.dat"});
  EXPECT_EQ(ListDir(Local(1001)),
            (Names{"keep.txt", "kst02S.dat", "kst03S.03S.part-1-2-3", "notes.part-one", "short_"}));
  close(held);
}

TEST_F(FileTransportTest, ACabinetHoldingAnotherNameThanItsExchangeFileIsRefused) {
  // A partner's cabinet named for an exchange file must not replace the id
  // index (or any other file) of the receiving job.
  WriteFile(Local(1001) + "kestrum.st", "our index");
  WriteFile(Local(1002) + "kestrum.st", "partner bytes");
  CCabinetPacker packer;
  ASSERT_EQ(packer.PackFile((Mailbox() + "/kst02S.02S").c_str(), (Local(1002) + "kestrum.st").c_str(), false),
            1)
      << packer.Failure();
  CFileTransport t(JobLog(logSink_, 1001));
  Prepare(t, 1001, CTransport::kReceive, "S", "");
  t.Connect("", "", "");
  auto [text, code] = Thrown([&] { t.Transfer(); });
  EXPECT_NE(text.find("holds the file \"kestrum.st\" where only \"kst02S.dat\" was expected"), std::string::npos)
      << text;
  EXPECT_EQ(code, 11);
  EXPECT_EQ(ReadFile(Local(1001) + "kestrum.st"), "our index");
  EXPECT_EQ(ListDir(Local(1001)), Names{"kestrum.st"});
}

TEST_F(FileTransportTest, ACabinetThatWouldUnpackTooLargeIsRefused) {
  Send(1002, "02S", "small rows");
  // Claim 2 GiB for the stored file: the size field opens the file entry.
  std::string cab = ReadFile(Mailbox() + "/kst02S.02S");
  size_t entry = static_cast<unsigned char>(cab[16]) | static_cast<unsigned char>(cab[17]) << 8;
  cab.replace(entry, 4, std::string("\x00\x00\x00\x80", 4));
  WriteFile(Mailbox() + "/kst02S.02S", cab);
  CFileTransport t(JobLog(logSink_, 1001));
  Prepare(t, 1001, CTransport::kReceive, "S", "");
  t.Connect("", "", "");
  auto [text, code] = Thrown([&] { t.Transfer(); });
  EXPECT_NE(text.find("would unpack to 2147483648 bytes, more than the 1073741824 allowed"), std::string::npos)
      << text;
  EXPECT_EQ(code, 11);
  EXPECT_EQ(ListDir(Local(1001)), Names{});
}

// A mailbox file larger than any cabinet may be is refused before it is
// copied, so that it cannot fill the local disk on its way to the unpack.
TEST_F(FileTransportTest, AMailboxFileLargerThanACabinetMayBeIsNotFetched) {
  Send(1002, "02S", "small rows");
  const std::string huge = Mailbox() + "/kst03S.03S";
  WriteFile(huge, "");
  const uint64_t size = CCabinetPacker::kMaxCabinetBytes + 1;
  ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(size)), 0);  // sparse: no disk used
  CFileTransport t(JobLog(logSink_, 1001));
  Prepare(t, 1001, CTransport::kReceive, "S", "");
  t.Connect("", "", "");
  auto [text, code] = Thrown([&] { t.Transfer(); });
  EXPECT_EQ(text, "Unable to copy to " + Local(1001) + "kst03S.03S: " + huge + " is " + std::to_string(size) +
                      " bytes, more than the " + std::to_string(CCabinetPacker::kMaxCabinetBytes) +
                      " a cabinet may carry");
  EXPECT_EQ(code, 16);
  EXPECT_EQ(ListDir(Local(1001)), Names{});
  EXPECT_EQ(ListDir(Mailbox()), (Names{"kst02S.02S", "kst03S.03S"}));
}

TEST_F(FileTransportTest, FailedPackLeavesNothingInTheMailbox) {
  CFileTransport t(JobLog(logSink_, 1001));
  Prepare(t, 1001, CTransport::kSend, "01M", "kst01M.");
  t.Connect("", "", "");
  auto [text, code] = Thrown([&] { t.Transfer(); });
  EXPECT_EQ(text.rfind("Error compressing file " + Local(1001) + "kst01M.dat: ", 0), 0u) << text;
  EXPECT_EQ(code, 10);
  EXPECT_EQ(ListDir(Mailbox()), Names{});
  EXPECT_EQ(ListDir(Local(1001)), Names{});
}

TEST_F(FileTransportTest, UnreachableMailboxFailsWithClearTexts) {
  std::string missing = site_.File("unmounted/share");
  WriteFile(site_.File("plain"), "not a directory");
  struct Case {
    const char* what;
    std::string mailbox;
    const char* address;
    int direction;
    std::string text;  // the start of the error text
    int code;
  };
  const std::vector<Case> cases = {
      {"share not mounted", missing, "\\\\server\\share", CTransport::kSend,
       "Unable to connect to \\\\server\\share: the mailbox directory " + missing + " is not reachable", 10},
      {"share is a file", site_.File("plain"), "\\\\server\\share", CTransport::kReceive,
       "Unable to connect to \\\\server\\share: the mailbox " + site_.File("plain") + " is not a directory", 10},
      {"local mailbox missing, send", missing, "", CTransport::kSend,
       "Unable to copy to " + missing + "/kst01M.01M_: create " + missing + "/kst01M.01M_: No such file", 11},
      {"local mailbox missing, receive", missing, "", CTransport::kReceive,
       "No files from slaves on remote mailbox " + missing + ": No such file", 15},
      {"no mailbox set", "", "", CTransport::kSend,
       "Unable to reach remote mailbox (no mailbox directory is set in the action)", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Local(1001) + "kst01M.dat", "rows");
    CFileTransport t(JobLog(logSink_, 1001));
    Prepare(t, 1001, c.direction, c.direction == CTransport::kSend ? "01M" : "S", "kst01M.");
    t.SetRemoteDirectory(c.mailbox);
    auto [text, code] = Thrown([&] {
      t.Connect(c.address, "user", "secret");
      t.Transfer();
    });
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << "no password in error texts";
    EXPECT_EQ(code, c.code);
  }
  EXPECT_FALSE(Exists(missing));
  // The send that could not place its cabinet keeps it for the next try.
  EXPECT_EQ(ListDir(Local(1001)), (Names{"kst01M.01M", "kst01M.dat"}));
}

TEST_F(FileTransportTest, WindowsStylePathsAreTranslated) {
  std::string mailbox = Mailbox() + "\\";
  std::replace(mailbox.begin(), mailbox.end(), '/', '\\');
  std::string local = Local(1001);
  local.pop_back();  // no trailing separator either
  std::replace(local.begin(), local.end(), '/', '\\');
  WriteFile(Local(1001) + "kst01M.dat", "rows");
  CFileTransport t(JobLog(logSink_, 1001));
  Prepare(t, 1001, CTransport::kSend, "01M", "kst01M.");
  t.SetRemoteDirectory(mailbox);
  t.SetLocalDirectory(local);
  ASSERT_EQ(t.Connect("\\\\server\\share", "user", "secret"), 0);
  ASSERT_EQ(t.Transfer(), 0);
  EXPECT_EQ(t.GetCabinetPath(), Local(1001) + "kst01M.01M");
  t.DeleteCabinet();
  t.DeleteCabinet();  // a second call does nothing
  EXPECT_EQ(t.GetCabinetPath(), "");
  EXPECT_EQ(ListDir(Mailbox()), Names{"kst01M.01M"});
  EXPECT_EQ(ListDir(Local(1001)), Names{});
}

// Runs `fn` as an unprivileged user and answers its result: in a child that
// drops root first when the tests run as root, directly otherwise.
int RunUnprivileged(const std::function<int()>& fn) {
  if (geteuid() != 0) return fn();
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(fn());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(FileTransportTest, MailboxWithoutWriteAccessFails) {
  chmod(site_.path().c_str(), 0755);
  WriteFile(Local(1001) + "kst01M.dat", "rows");
  chmod((Local(1001) + "kst01M.dat").c_str(), 0666);
  WriteFile(Mailbox() + "/kst01M.01M", "earlier");
  chmod(Mailbox().c_str(), 0555);
  int result = RunUnprivileged([&] {
    CFileTransport t(JobLog(logSink_, 1001));
    Prepare(t, 1001, CTransport::kSend, "01M", "kst01M.");
    auto [text, code] = Thrown([&] { t.Transfer(); });
    bool named = text == "Unable to delete file " + Mailbox() + "/kst01M.01M: Permission denied";
    return named ? code : 99;
  });
  chmod(Mailbox().c_str(), 0755);
  EXPECT_EQ(result, 12);
  EXPECT_EQ(ReadFile(Mailbox() + "/kst01M.01M"), "earlier");
  EXPECT_EQ(ReadFile(Local(1001) + "kst01M.dat"), "rows") << "nothing packed before the mailbox was cleared";
}

}  // namespace
}  // namespace kestrum
