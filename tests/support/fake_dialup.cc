/*
 * Points the registry's dial-up settings at directories private to the test, writes peers entries
 * there and reads back the record and pid files that the runs leave. The settings go to the store
 * that is current at construction, so a test that wants its own store must switch to it first. The
 * destructor ends leftover processes but leaves the settings in the store.
 */
#include "support/fake_dialup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/registry_store.h"

namespace kestrum::test {

// dir_ is declared before the two paths, so it exists when they are made from it and is removed
// only after the destructor's body has read the run directory.
FakeDialup::FakeDialup(const std::string& pppd)
    : peers_dir_(dir_.File("peers")), run_dir_(dir_.File("run")) {
  mkdir(peers_dir_.c_str(), 0700);
  mkdir(run_dir_.c_str(), 0700);
  auto path = DefaultRegistryPath();
  // A failed path lookup is passed on as a failed store, so the one check below covers both.
  auto store = path.ok() ? RegistryStore::Open(*path) : Result<std::shared_ptr<RegistryStore>>(path.status());
  if (!store.ok()) {
    ADD_FAILURE() << store.status().message();
    return;
  }
  const char key[] = "SOFTWARE\\Vornak\\VoRas";
  EXPECT_TRUE((*store)->CreateKey(HKEY_LOCAL_MACHINE, key).ok());
  EXPECT_TRUE((*store)->SetValue(HKEY_LOCAL_MACHINE, key, "PppdPath", pppd).ok());
  EXPECT_TRUE((*store)->SetValue(HKEY_LOCAL_MACHINE, key, "PeersDirectory", peers_dir_).ok());
  EXPECT_TRUE((*store)->SetValue(HKEY_LOCAL_MACHINE, key, "RunDirectory", run_dir_).ok());
}

FakeDialup::~FakeDialup() {
  // Links a test left up: their daemons would outlive the test otherwise.
  DIR* dir = opendir(run_dir_.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name.rfind("ppp-", 0) != 0) continue;
    std::ifstream in(run_dir_ + "/" + name);
    pid_t pid = 0;
    // Only a positive pid may reach kill, which takes zero and negative numbers as process groups.
    if (in >> pid && pid > 0 && ProcessAlive(pid)) kill(pid, SIGKILL);
  }
  closedir(dir);
}

void FakeDialup::AddPeer(const std::string& entry, const std::vector<std::string>& lines) {
  std::ofstream out(peers_dir_ + "/" + entry, std::ios::trunc);
  out << "fake-rundir " << run_dir_ << "\n";
  out << "fake-record " << dir_.File(entry + ".record") << "\n";
  for (const std::string& line : lines) out << line << "\n";
}

std::vector<std::string> FakeDialup::Record(const std::string& entry) const {
  std::vector<std::string> lines;
  std::ifstream in(dir_.File(entry + ".record"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<pid_t> FakeDialup::Runs(const std::string& entry) const {
  std::vector<pid_t> runs;
  // A record line "run 4711" gives 4711; lines of other kinds are passed over.
  for (const std::string& line : Record(entry))
    if (line.rfind("run ", 0) == 0) runs.push_back(std::atoi(line.c_str() + 4));
  return runs;
}

std::string FakeDialup::PidFile(const std::string& entry) const {
  return run_dir_ + "/ppp-" + entry + ".pid";
}

pid_t FakeDialup::LinkPid(const std::string& entry) const {
  std::ifstream in(PidFile(entry));
  pid_t pid = 0;
  return in >> pid ? pid : 0;
}

bool ProcessAlive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  // The command name stands in parentheses and may itself contain ')', so the last one is sought.
  // In "42 (a) b) S 1" the state letter S is two places after it.
  size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z' &&
         text[paren + 2] != 'X';
}

}  // namespace kestrum::test
