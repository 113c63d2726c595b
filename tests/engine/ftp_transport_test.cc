// The FTP transport against a real vsftpd on loopback; its client is VoSock,
// created by class identifier from the library this build made.
#include "engine/transport/ftp_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "driver/running_engine.h"
#include "engine/services/activity_log.h"
#include "engine/transport/cabinet_packer.h"
#include "engine/manager/job_manager.h"
#include "engine/node_test_support.h"
#include "support/test_files.h"
#include "engine/transport/transport_exp.h"
#include "engine/record/transport_params.h"
#include "engine/node/trigger_kind.h"
#include "engine/transport_test_support.h"
#include "platform/com/com_runtime.h"
#include "platform/text_field.h"
#include "support/component_registration.h"
#include "support/own_vsftpd.h"
#include "support/scoped_registry.h"
#include "support/services.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

using test::FileList;
using test::ListDir;
using test::ReadFile;
using test::RunTool;
using test::TempDir;
using test::Thrown;
using test::WriteFile;

using Names = std::vector<std::string>;

constexpr char kPassword[] = "kestrum-s3cret@example.net";

// A mailbox directory of the test's own on the shared vsftpd, reached by a
// master (database 01) and two slaves (02 and 03), each with its local
// exchange directory.
class FtpTransportTest : public ::testing::Test {
 protected:
  // Where the transports log; none unless a test writes a log.
  LogSink* logSink_ = nullptr;

 public:  // the shared transport checks drive the fixture
  void SetUp() override {
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_PORT", port_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_USER", user_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_REMOTE_DIR", remoteRoot_);
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_ROOT", serverRoot_);
    ASSERT_EQ(CoInitialize(), S_OK);
    comReady_ = true;
    registry_ = std::make_unique<test::ScopedRegistry>();
    ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VOSOCK_PATH), "");
    NewMailbox();
    for (int job : {1001, 1002, 1003}) ASSERT_EQ(mkdir(Local(job).c_str(), 0777), 0);
  }

  void TearDown() override {
    for (const std::string& box : made_) {
      chmod(box.c_str(), 0777);
      std::error_code ec;
      std::filesystem::remove_all(box, ec);
    }
    registry_.reset();
    if (comReady_) CoUninitialize();
  }

  // Makes a fresh, empty mailbox the current one. Tests run side by side on
  // one server: each has mailboxes of its own.
  void NewMailbox() {
    box_ = std::string("box-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
           std::to_string(getpid()) + "-" + std::to_string(made_.size());
    ASSERT_EQ(mkdir(Mailbox().c_str(), 0777), 0) << Mailbox();
    ASSERT_EQ(chmod(Mailbox().c_str(), 0777), 0) << "the server's user writes here";
    made_.push_back(Mailbox());
  }

  // The mailbox in the file system and as the server names it.
  std::string Mailbox() const { return serverRoot_ + "/" + box_; }
  std::string RemoteDir() const { return remoteRoot_ + "/" + box_; }
  std::string Address() const { return "127.0.0.1:" + port_; }
  std::string Local(int job) const { return site_.File("MBox" + std::to_string(job)) + "/"; }

  void Prepare(CTransport& t, int job, int direction, const std::string& tag, const std::string& name) {
    t.SetRemoteDirectory(RemoteDir());
    t.SetLocalDirectory(Local(job));
    t.SetDirection(direction);
    t.SetTag(tag);
    t.SetCurrentName(name);
  }

  // Does what the interchange does for a send of node `tag` from job `job`,
  // up to the deletion of the local cabinet.
  void Send(int job, const std::string& tag, const std::string& rows, const std::string& address = "") {
    WriteFile(Local(job) + "kst" + tag + ".dat", rows);
    CFTPTransport t(JobLog(logSink_, job));
    ASSERT_EQ(t.Open(), 0);
    Prepare(t, job, CTransport::kSend, tag, "kst" + tag + ".");
    auto [text, code] = Thrown([&] {
      ASSERT_EQ(t.Connect((address.empty() ? Address() : address).c_str(), user_.c_str(), kPassword), 0);
      ASSERT_EQ(t.Transfer(), 0);
    });
    ASSERT_EQ(text, "no error");
    t.DeleteCabinet();
  }

  // Does what the interchange does for a receive with the partner's letter;
  // answers the file list.
  Names Receive(int job, const std::string& letter) {
    CFTPTransport t(JobLog(logSink_, job));
    EXPECT_EQ(t.Open(), 0);
    Prepare(t, job, CTransport::kReceive, letter, "");
    auto [text, code] = Thrown([&] {
      EXPECT_EQ(t.Connect(Address().c_str(), user_.c_str(), kPassword), 0);
      EXPECT_EQ(t.Transfer(), 0);
    });
    EXPECT_EQ(text, "no error");
    return FileList(t);
  }

  // A cabinet named `name` in the mailbox that holds `rows` under the name a
  // receive expects of it.
  void PlaceCabinet(const std::string& name, const std::string& rows) {
    std::string source = site_.File(name.substr(0, name.size() - 3) + "dat");
    WriteFile(source, rows);
    CCabinetPacker packer;
    ASSERT_EQ(packer.PackFile((Mailbox() + "/" + name).c_str(), source.c_str(), true), 1) << packer.Failure();
  }

  std::string port_, user_, remoteRoot_, serverRoot_, box_;
  std::vector<std::string> made_;
  bool comReady_ = false;
  std::unique_ptr<test::ScopedRegistry> registry_;
  TempDir site_;
};

TEST_F(FtpTransportTest, SlaveSendReachesTheMasterAndTheMailboxKeepsIt) {
  test::ExpectSlaveSendReachesTheMaster(*this);
}

TEST_F(FtpTransportTest, SendDeletesEarlierCabinetsThenPlacesUnderTheTemporaryNameAndRenames) {
  std::string config;
  KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_CONFIG", config);
  // A server of the test's own, which logs every command it is given.
  test::OwnVsftpd server;
  ASSERT_EQ(server.Start(config, "log_ftp_protocol=YES\n"), "");
  WriteFile(Mailbox() + "/kst01M.01M", "old cabinet");
  WriteFile(Mailbox() + "/copy.01M", "another old one");
  WriteFile(Mailbox() + "/kst01M.01M_", "half of a failed placing");
  chmod((Mailbox() + "/kst01M.01M_").c_str(), 0666);  // as if the server's user had placed it
  WriteFile(Mailbox() + "/kst02S.02S", "the slave's");
  WriteFile(Mailbox() + "/old.01m", "tags are matched with their case");
  // Names shorter than the tag at the end of the listing end the search.
  WriteFile(Mailbox() + "/zz", "short");

  Send(1001, "01M", "master rows", "127.0.0.1:" + std::to_string(server.port()));

  EXPECT_EQ(ListDir(Mailbox()), (Names{"kst01M.01M", "kst02S.02S", "old.01m", "zz"}));
  EXPECT_EQ(ReadFile(Mailbox() + "/kst02S.02S"), "the slave's");
  Names commands = server.Commands();
  EXPECT_EQ(commands, (Names{"USER anonymous", "PASS <password>", "CWD " + RemoteDir(), "PASV", "NLST",
                             "DELE copy.01M", "DELE kst01M.01M", "TYPE I", "PASV", "STOR kst01M.01M_",
                             "RNFR kst01M.01M_", "RNTO kst01M.01M"}))
      << server.Log();

  EXPECT_EQ(Receive(1002, "M"), Names{Local(1002) + "kst01M.dat"});
  EXPECT_EQ(ReadFile(Local(1002) + "kst01M.dat"), "master rows");
}

TEST_F(FtpTransportTest, MasterReceivesEverySlaveInListingOrder) {
  test::ExpectMasterReceivesEverySlave(*this);
}

TEST_F(FtpTransportTest, ReceiveWithoutPartnerFilesAnswersZeroAndListsNothing) {
  WriteFile(Mailbox() + "/kst02S.02S_", "still being placed");
  WriteFile(Mailbox() + "/kst01M.01M", "the master's own");
  WriteFile(Mailbox() + "/notes.txt", "not a cabinet name");
  WriteFile(Mailbox() + "/kst02s.02s", "letters are matched with their case");
  EXPECT_EQ(Receive(1001, "S"), Names{});
  EXPECT_EQ(Receive(1001, ""), Names{}) << "an empty tag matches nothing";
  EXPECT_EQ(ListDir(Local(1001)), Names{});
}

TEST_F(FtpTransportTest, LongNamesAreTakenWholeOrPassedOverNeverCut) {
  // 42 bytes is the longest name the client hands out; a longer one is left
  // alone rather than cut to a name that may be another file's.
  const std::string longest = "kst02S.partner-cabinet-with-a-long-nam.02S";
  ASSERT_EQ(longest.size(), 42u);
  PlaceCabinet(longest, "the long one");
  PlaceCabinet(longest + "-S", "too long to name");
  EXPECT_EQ(Receive(1001, "S"), Names{Local(1001) + longest.substr(0, 39) + "dat"});
  EXPECT_EQ(ReadFile(Local(1001) + longest.substr(0, 39) + "dat"), "the long one");
  EXPECT_EQ(ListDir(Local(1001)), Names{longest.substr(0, 39) + "dat"});
}

TEST_F(FtpTransportTest, NamesThatAreNotPlainArePassedOverAndLogged) {
  test::LogOnDisk log(site_.File("activity.txt"));
  logSink_ = &log.sink();
  ASSERT_TRUE(log.Ready());

  Send(1002, "02S", "good");
  std::string cabinet = ReadFile(Mailbox() + "/kst02S.02S");
  // A control character could not be sent with RETR: taken as a name, it
  // would fail every receive from this mailbox.
  for (const char* bad : {"x..02S", "sub\\kst03S.03S", "cr\r.02S", "soh\x01.02S"})
    WriteFile(Mailbox() + "/" + bad, cabinet);
  EXPECT_EQ(Receive(1001, "S"), Names{Local(1001) + "kst02S.dat"});
  EXPECT_EQ(ListDir(Local(1001)), Names{"kst02S.dat"});
  // A send deletes none of them either, though they end with its tag.
  Send(1002, "02S", "again");
  EXPECT_EQ(ListDir(Mailbox()), (Names{"cr\r.02S", "kst02S.02S", "soh\x01.02S", "sub\\kst03S.03S", "x..02S"}));

  Names logged = log.WaitForLines(7);
  const std::string line = "Passed over mailbox file with unsafe name ; ";
  std::sort(logged.begin(), logged.end());
  EXPECT_EQ(logged, (Names{"; 1001; " + line + "cr\\r.02S", "; 1001; " + line + "soh\\x01.02S",
                           "; 1001; " + line + "sub\\kst03S.03S", "; 1001; " + line + "x..02S",
                           "; 1002; " + line + "cr\\r.02S", "; 1002; " + line + "soh\\x01.02S",
                           "; 1002; " + line + "x..02S"}));
}

// A server could stream until the local disk is full: a download stops as
// soon as it passes the largest cabinet, and leaves nothing behind.
TEST_F(FtpTransportTest, ADownloadLargerThanACabinetMayBeIsStoppedAndLeavesNothing) {
  PlaceCabinet("kst02S.02S", std::string(64 * 1024, 'r'));
  WriteFile(Mailbox() + "/kst03S.03S", std::string(20000, 'x'));
  CFTPTransport t(JobLog(logSink_, 1001), 10000);
  ASSERT_EQ(t.Open(), 0);
  Prepare(t, 1001, CTransport::kReceive, "S", "");
  ASSERT_EQ(t.Connect(Address().c_str(), user_.c_str(), kPassword), 0);
  auto [text, code] = Thrown([&] { t.Transfer(); });
  EXPECT_EQ(text.rfind("Unable to read file kst03S.03S: ", 0), 0u) << text;
  EXPECT_NE(text.find("larger than 10000 bytes"), std::string::npos) << text;
  EXPECT_EQ(code, 18);
  EXPECT_EQ(ListDir(Local(1001)), Names{"kst02S.dat"}) << "no part of the download stays";
}

TEST_F(FtpTransportTest, FailuresEndTheTransferWithTheServersReason) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    int direction;
    std::function<std::string()> start;  // the text up to the reason
    const char* reason;  // a part of the reason the server or the client gave
    int code;
    Names local;  // what stays in the local exchange directory
  };
  const std::vector<Case> cases = {
      {"the mailbox directory is missing", [&] { std::filesystem::remove(Mailbox()); }, CTransport::kSend,
       [&] { return "Unable to reach remote mailbox " + RemoteDir() + ": "; }, "Failed to change directory", 12,
       Names{"kst01M.dat"}},
      {"the server refuses the upload", [&] { chmod(Mailbox().c_str(), 0555); }, CTransport::kSend,
       [] { return std::string("Unable to write to file kst01M.01M_: "); }, "Could not create file", 15, Names{"kst01M.01M"}},
      // The earlier "cabinet" cannot be deleted either; the rename says so.
      {"the final name is a directory",
       [&] {
         mkdir((Mailbox() + "/kst01M.01M").c_str(), 0777);
         WriteFile(Mailbox() + "/kst01M.01M/keep", "x");
       },
       CTransport::kSend, [] { return std::string("Unable to rename file kst01M.01M_: "); }, "Rename failed", 16, Names{"kst01M.01M"}},
      {"the server refuses the download",
       [&] {
         WriteFile(Mailbox() + "/kst02S.02S", "unreadable for the server");
         chmod((Mailbox() + "/kst02S.02S").c_str(), 0600);
       },
       CTransport::kReceive, [] { return std::string("Unable to read file kst02S.02S: "); }, "Failed to open file", 18, Names{}},
      {"a fetched file is no cabinet",
       [&] {
         PlaceCabinet("kst02S.02S", "fine");
         WriteFile(Mailbox() + "/kst03S.03S", "VOREPL_ID;NAME\n");
       },
       CTransport::kReceive, [&] { return "Error decompressing file " + Local(1001) + "kst03S.03S: "; }, "not a valid cabinet",
       11, Names{"kst02S.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMailbox();
    std::filesystem::remove_all(Local(1001));
    mkdir(Local(1001).c_str(), 0777);
    c.setUp();
    bool send = c.direction == CTransport::kSend;
    if (send) WriteFile(Local(1001) + "kst01M.dat", "rows");
    CFTPTransport t(JobLog(logSink_, 1001));
    ASSERT_EQ(t.Open(), 0);
    Prepare(t, 1001, c.direction, send ? "01M" : "S", send ? "kst01M." : "");
    ASSERT_EQ(t.Connect(Address().c_str(), user_.c_str(), kPassword), 0);
    auto [text, code] = Thrown([&] { t.Transfer(); });
    EXPECT_EQ(text.rfind(c.start(), 0), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(ListDir(Local(1001)), c.local);
    if (c.code == 11) {
      EXPECT_EQ(FileList(t), Names{Local(1001) + "kst02S.dat"}) << "unpacked before stays listed";
    }
    if (c.code == 16) {
      EXPECT_TRUE(test::Exists(Mailbox() + "/kst01M.01M_")) << "the placed file stays";
    }
  }
}

TEST_F(FtpTransportTest, AMailboxThatCannotBeListedFailsSendAndReceive) {
  std::string config;
  KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_FTP_CONFIG", config);
  test::OwnVsftpd server;
  ASSERT_EQ(server.Start(config, "dirlist_enable=NO\n"), "");
  PlaceCabinet("kst02S.02S", "waiting for the master");
  // A receive that could not list would otherwise pass for one that found
  // no cabinets.
  for (int direction : {CTransport::kSend, CTransport::kReceive}) {
    SCOPED_TRACE(direction);
    WriteFile(Local(1001) + "kst01M.dat", "rows");
    CFTPTransport t(JobLog(logSink_, 1001));
    ASSERT_EQ(t.Open(), 0);
    Prepare(t, 1001, direction, direction == CTransport::kSend ? "01M" : "S", "kst01M.");
    ASSERT_EQ(t.Connect(("127.0.0.1:" + std::to_string(server.port())).c_str(), user_.c_str(), kPassword), 0);
    auto [text, code] = Thrown([&] { t.Transfer(); });
    EXPECT_EQ(text, "Unable to read remote mailbox " + RemoteDir() + ": Permission denied.");
    EXPECT_EQ(code, 13);
    EXPECT_EQ(ListDir(Mailbox()), Names{"kst02S.02S"});
    EXPECT_EQ(ListDir(Local(1001)), Names{"kst01M.dat"});
  }
}

TEST_F(FtpTransportTest, FailedPackHasDeletedOnlyTheNodesEarlierCabinets) {
  WriteFile(Mailbox() + "/kst01M.01M", "old cabinet");
  WriteFile(Mailbox() + "/kst02S.02S", "the slave's");
  CFTPTransport t(JobLog(logSink_, 1001));
  ASSERT_EQ(t.Open(), 0);
  Prepare(t, 1001, CTransport::kSend, "01M", "kst01M.");
  t.Connect(Address().c_str(), user_.c_str(), kPassword);
  auto [text, code] = Thrown([&] { t.Transfer(); });
  EXPECT_EQ(text.rfind("Error compressing file " + Local(1001) + "kst01M.dat: ", 0), 0u) << text;
  EXPECT_EQ(code, 10);
  EXPECT_EQ(ListDir(Mailbox()), Names{"kst02S.02S"});
}

TEST_F(FtpTransportTest, ConnectFailuresNameTheAddressAndWhyButNeverThePassword) {
  struct Case {
    std::string address;
    std::string user;
    const char* reason;
  };
  const Case cases[] = {
      {Address(), "kestrum-nobody", "anonymous only"},
      {"127.0.0.1:1", user_, "refused"},
      {"127.0.0.1:ftp", user_, "the port after the colon must be a number from 1 to 65535"},
      {"no-such-host.invalid", user_, "cannot be resolved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + " " + c.user);
    CFTPTransport t(JobLog(logSink_, 1001));
    ASSERT_EQ(t.Open(), 0);
    auto [text, code] = Thrown([&] { t.Connect(c.address.c_str(), c.user.c_str(), kPassword); });
    EXPECT_EQ(text.rfind("Unable to connect to remote mailbox " + c.address + ": ", 0), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    EXPECT_EQ(code, 19);
    EXPECT_EQ(t.Transfer(), 1) << "a transport that is not connected does not transfer";
  }
}

// A server that accepts and then says nothing holds a receive in its wait;
// shutting the engine down asks the job to stop, which ends that wait.
TEST_F(FtpTransportTest, ShutdownIsNotHeldByAServerThatNeverAnswers) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

  auto engine = std::make_unique<test::RunningEngine>();
  // The engine's registry store is its own: VoSock is installed into it.
  ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VOSOCK_PATH), "");
  auto job = engine->Add(test::NewJob(1001, "Stuck"));
  CopyToField(job->GetSettings().localDir, sizeof job->GetSettings().localDir, Local(1001));
  CopyToField(job->GetSettings().databaseId, sizeof job->GetSettings().databaseId, "01");
  job->GetSettings().master = 1;
  auto action = test::NewAction("FTP Transport");
  auto* params = static_cast<CFTPTransportParams*>(action->GetRecord());
  CopyToField(params->address, sizeof params->address, "127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  CopyToField(params->remoteDirectory, sizeof params->remoteDirectory, RemoteDir());
  ASSERT_TRUE(job->AddAction(std::move(action)).ok());
  job->Start();
  ASSERT_TRUE(test::WaitUntil([&] { return job->GetState() == CNodeService::kWaiting; }));
  job->Trigger(kTriggerReceive);
  pollfd waiting{listener, POLLIN, 0};
  ASSERT_EQ(poll(&waiting, 1, 20000), 1) << "the job never connected";
  int control = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);  // and then silence
  ASSERT_GE(control, 0);

  auto start = std::chrono::steady_clock::now();
  engine.reset();
  // Well within the 10 seconds a single wait for the greeting may take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  close(control);
  close(listener);
}

TEST_F(FtpTransportTest, WithoutTheComponentConnectSaysWhy) {
  test::ScopedRegistry empty;  // VoSock is not registered here
  CFTPTransport t(JobLog(logSink_, 1001));
  EXPECT_EQ(t.Open(), 1);
  auto [text, code] = Thrown([&] { t.Connect(Address().c_str(), user_.c_str(), kPassword); });
  EXPECT_EQ(text.rfind("Unable to connect to remote mailbox " + Address() +
                           ": the FTP client (VoSock.voFTPClient) cannot be created: ",
                       0),
            0u)
      << text;
  EXPECT_EQ(code, 19);
  Prepare(t, 1001, CTransport::kReceive, "S", "");
  EXPECT_EQ(t.Transfer(), 1);
}

}  // namespace
}  // namespace kestrum
