#pragma once

// What the file and FTP transport tests share: reading a transport's
// results, an activity log on disk, and the behaviours both transports must
// show, written once and run by each transport's fixture. A fixture offers
// Send(job, tag, rows), Receive(job, letter), Mailbox() and Local(job).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/activity_log.h"
#include "engine/manager/job_manager.h"
#include "engine/node_test_support.h"
#include "support/test_files.h"
#include "engine/transport/transport.h"
#include "engine/transport/transport_exp.h"
#include "platform/text_field.h"

namespace kestrum::test {

using Names = std::vector<std::string>;

// The names a transfer listed, in order.
inline Names FileList(const CTransport& t) {
  Names out;
  for (int i = 0; i < t.GetFileList().GetCount(); ++i) out.push_back(*t.GetFileList().GetAt(i));
  return out;
}

// The text and code that `fn` throws, or "no error".
inline std::pair<std::string, int> Thrown(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const CvoTransportExp& e) {
    return {e.GetText(), e.GetCode()};
  }
  return {"no error", 0};
}

// An activity log of its own, writing to `path`.
class LogOnDisk final {
 public:
  explicit LogOnDisk(const std::string& path) : path_(path), log_(std::make_shared<CActivityLog>()) {
    CLogSettings settings;
    CopyToField(settings.fileName, sizeof settings.fileName, path);
    settings.inTempDirectory = 0;
    log_->SetSettings(settings);
    log_->Start();
  }
  ~LogOnDisk() {
    log_->Stop();
    log_->WaitForThreadEnd(kInfinite);
  }

  // The log as the transports write to it.
  LogSink& sink() { return *log_; }

  bool Ready() { return WaitUntil([&] { return log_->GetState() == CNodeService::kWaiting; }); }

  // Waits until the log holds `count` lines and answers them without their
  // time stamps; the log writes on its own thread.
  Names WaitForLines(size_t count) const {
    Names lines;
    WaitUntil([&] {
      std::string text = ReadFile(path_);
      lines.clear();
      for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at + 24, end - at - 24));
      return lines.size() >= count;
    });
    return lines;
  }

 private:
  std::string path_;
  std::shared_ptr<CActivityLog> log_;
};

// A slave's send lands as one cabinet that an independent reader accepts;
// the master's receive unpacks it and leaves the mailbox as it was.
template <class Fixture>
void ExpectSlaveSendReachesTheMaster(Fixture& f) {
  f.Send(1002, "02S", "slave rows");
  EXPECT_EQ(ListDir(f.Mailbox()), Names{"kst02S.02S"});
  EXPECT_EQ(ListDir(f.Local(1002)), Names{}) << "exchange file and local cabinet are gone";
  std::string out;
  EXPECT_EQ(RunTool({"cabextract", "-t", f.Mailbox() + "/kst02S.02S"}, &out), 0) << out;

  EXPECT_EQ(f.Receive(1001, "S"), Names{f.Local(1001) + "kst02S.dat"});
  EXPECT_EQ(ReadFile(f.Local(1001) + "kst02S.dat"), "slave rows");
  EXPECT_EQ(ListDir(f.Local(1001)), Names{"kst02S.dat"}) << "the fetched cabinet is deleted once unpacked";
  EXPECT_EQ(ListDir(f.Mailbox()), Names{"kst02S.02S"}) << "a receive never deletes mailbox files";
}

// The master takes every slave's cabinet and neither its own nor one still
// being placed; a slave takes the master's.
template <class Fixture>
void ExpectMasterReceivesEverySlave(Fixture& f) {
  f.Send(1003, "03S", "from 03");
  f.Send(1002, "02S", "from 02");
  f.Send(1001, "01M", "own");
  WriteFile(f.Mailbox() + "/kst04S.04S_", "still being placed");
  EXPECT_EQ(f.Receive(1001, "S"), (Names{f.Local(1001) + "kst02S.dat", f.Local(1001) + "kst03S.dat"}));
  EXPECT_EQ(ReadFile(f.Local(1001) + "kst02S.dat"), "from 02");
  EXPECT_EQ(ReadFile(f.Local(1001) + "kst03S.dat"), "from 03");
  EXPECT_EQ(ListDir(f.Local(1001)), (Names{"kst02S.dat", "kst03S.dat"}));
  EXPECT_EQ(f.Receive(1003, "M"), Names{f.Local(1003) + "kst01M.dat"});
}

}  // namespace kestrum::test
