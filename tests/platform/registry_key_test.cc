/*
 * Tests typed access to registry values through CRegistryKey: parsing and storing decimal text,
 * the current value name, error reporting, and counters that reserve blocks of numbers. The
 * fixture gives each test its own registry file, and Stored reads values back through a separate
 * key. The concurrency tests collect blocks with Reserve, from threads or from a forked child over
 * a pipe, and ExpectBlocksTile then proves that no number was lost or given twice. The last test
 * kills a counting child and compares its reports with what is stored.
 */
#include "platform/registry_key.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

constexpr const char* kJobKey = "SOFTWARE\\Vornak\\Kestrum\\Job1001";

// Points the process's registry at a fresh file for the test.
class RegistryKeyTest : public ::testing::Test {
 protected:

  // The value as stored, or "<missing>".
  static std::string Stored(const char* name, const char* key = kJobKey) {
    // A key of its own leaves the tested key's current name and status alone. ReadString does not
    // touch the buffer when it fails, so "<missing>" remains, also for a value too long for 300
    // bytes.
    CRegistryKey k(name, key);
    char buf[300] = "<missing>";
    k.ReadString(buf, sizeof buf);
    return buf;
  }

  test::TempDir dir_;
  test::ScopedRegistry registry_;
};

// Reserved blocks [result-by+1, result] must tile 1..total without a gap or
// an overlap.
void ExpectBlocksTile(std::vector<std::pair<int, int>> blocks, int total) {
  std::sort(blocks.begin(), blocks.end());
  // After sorting, each block must begin right after the previous one: 1..1, 2..3, 4..6 moves next
  // to 2, 4 and 7, which fits a total of 6.
  int next = 1;
  for (auto [first, last] : blocks) {
    ASSERT_EQ(first, next) << "block " << first << ".." << last << " overlaps or leaves a gap";
    next = last + 1;
  }
  EXPECT_EQ(next - 1, total);
}

// Reserves `count` blocks of 1 to 3 numbers on "ExchangeSeq", each through a
// key of its own as the counters' users do.
std::vector<std::pair<int, int>> Reserve(int count, int seed) {
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < count; ++i) {
    // The sizes cycle through 1, 2, 3, so any three calls in a row take 6 numbers whatever the
    // seed. A count divisible by 3 therefore reserves exactly twice as many numbers: 60 blocks
    // take 120.
    int by = 1 + (i + seed) % 3;
    int last = 0;
    CRegistryKey key("ExchangeSeq", kJobKey);
    if (!key.IncrementInt(by, &last)) {
      // ASSERT macros only work in functions returning void, so the failure is recorded by hand
      // and the short list returned.
      ADD_FAILURE() << key.status().message();
      break;
    }
    // IncrementInt reports the last number of the block: by 3 with last 6 means 4..6.
    got.emplace_back(last - by + 1, last);
  }
  return got;
}

// A write to a pipe may take only part of the data or be interrupted by a signal, so it goes on
// from where it stopped.
bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads ints until the writer closes its end or `max` have come.
std::vector<int> ReadInts(int fd, size_t max = SIZE_MAX) {
  std::vector<int> out;
  int v;
  while (out.size() < max) {
    size_t got = 0;
    while (got < sizeof v) {
      // Asks only for the bytes missing from the current int, so nothing beyond `max` is consumed
      // and a later call can go on with the next int.
      ssize_t r = read(fd, reinterpret_cast<char*>(&v) + got, sizeof v - got);
      if (r < 0 && errno == EINTR) continue;
      // End of input comes only once every copy of the write end is closed. An int cut off halfway
      // is dropped.
      if (r <= 0) return out;
      got += static_cast<size_t>(r);
    }
    out.push_back(v);
  }
  return out;
}

TEST_F(RegistryKeyTest, ReadIntTakesTheLeadingDecimalNumber) {
  struct Case {
    const char* text;
    int value;
    bool in_range;
  } cases[] = {
      {"00042", 42, true},
      {"-7", -7, true},
      {"12abc", 12, true},
      {"abc", 0, true},
      {"", 0, true},
      {"  \t+15", 15, true},
      {"+", 0, true},
      {"- 5", 0, true},
      {"--5", 0, true},
      {"1 2", 1, true},
      {"2147483647", INT_MAX, true},
      {"-2147483648", INT_MIN, true},
      {"000000000000000000000000000000000000009", 9, true},
      {"2147483648", 0, false},
      {"-2147483649", 0, false},
      {"99999999999999999999999", 0, false},
  };
  CRegistryKey key("Counter", kJobKey);
  for (const Case& c : cases) {
    // The number ends at the first character that is not a digit, after optional blanks and one
    // sign. Text without a number counts as 0 and in range, whereas a number beyond int is 0 for
    // ReadInt and ERANGE for ReadIntChecked. The range is judged by value, so a long run of
    // leading zeros does no harm.
    ASSERT_EQ(key.WriteString(c.text), 1) << key.status().message();
    EXPECT_EQ(key.ReadInt(), c.value) << '"' << c.text << '"';
    EXPECT_EQ(key.ReadBool(), c.value != 0 ? 1 : 0) << '"' << c.text << '"';
    Result<int> checked = key.ReadIntChecked();
    EXPECT_EQ(checked.ok(), c.in_range) << '"' << c.text << '"';
    if (!c.in_range) {
      EXPECT_EQ(checked.status().code(), ERANGE);
      EXPECT_NE(checked.status().message().find("Counter"), std::string::npos) << checked.status().message();
    }
  }
}

TEST_F(RegistryKeyTest, MissingValueReadsAsZeroAndLeavesTheBufferAlone) {
  CRegistryKey key("LastDate", kJobKey);
  EXPECT_EQ(key.ReadInt(), 0);
  EXPECT_EQ(key.ReadBool(), 0);
  char buf[8] = "keep";
  EXPECT_EQ(key.ReadString(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "keep");
  EXPECT_TRUE(key.status().ok()) << "a missing value is no failure";
  EXPECT_EQ(*key.ReadIntChecked(), 0);
}

TEST_F(RegistryKeyTest, WritesStoreDecimalText) {
  CRegistryKey key("v", kJobKey);
  struct Case {
    // Lambdas without captures convert to plain function pointers, which lets each row carry its
    // own write call.
    int (*write)(CRegistryKey&);
    const char* stored;
  } cases[] = {
      {[](CRegistryKey& k) { return k.WriteInt(-1); }, "-1"},
      {[](CRegistryKey& k) { return k.WriteInt(INT_MIN); }, "-2147483648"},
      {[](CRegistryKey& k) { return k.WriteInt(7); }, "7"},
      {[](CRegistryKey& k) { return k.WriteBool(5); }, "1"},
      {[](CRegistryKey& k) { return k.WriteBool(0); }, "0"},
      {[](CRegistryKey& k) { return k.WriteString("1990-01-01 01:01:01"); }, "1990-01-01 01:01:01"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.write(key), 1) << key.status().message();
    EXPECT_EQ(Stored("v"), c.stored);
  }
}

TEST_F(RegistryKeyTest, OpenCreatesTheKeyWithItsParents) {
  CRegistryKey key("ExchangeSeq", kJobKey);
  ASSERT_TRUE(key.IsOpen()) << key.status().message();
  EXPECT_EQ(key.ReadInt(), 0);
  std::shared_ptr<RegistryStore> store = *RegistryStore::Shared();
  for (const char* k : {"SOFTWARE", "SOFTWARE\\Vornak", "SOFTWARE\\Vornak\\Kestrum", kJobKey})
    EXPECT_TRUE(*store->KeyExists(HKEY_LOCAL_MACHINE, k)) << k;
  // A key opened without naming a root belongs to HKEY_LOCAL_MACHINE, so the other root must stay
  // untouched.
  EXPECT_FALSE(*store->KeyExists(HKEY_CLASSES_ROOT, "SOFTWARE"));
}

TEST_F(RegistryKeyTest, CallsWithoutANameAddressTheCurrentValue) {
  CRegistryKey key("LastDate", kJobKey);
  ASSERT_EQ(key.WriteString("2024-05-06 07:08:09"), 1);
  // Giving a name makes it the current one, so the unnamed ReadInt below reads "ExchangeSeq" and
  // no longer "LastDate".
  ASSERT_EQ(key.WriteInt(12, "ExchangeSeq"), 1);
  EXPECT_EQ(key.ReadInt(), 12);
  char buf[32];
  // Reading by name switches the current value too; QueryValue then follows it back to "LastDate".
  ASSERT_EQ(key.ReadString(buf, sizeof buf, "LastDate"), 1);
  EXPECT_STREQ(buf, "2024-05-06 07:08:09");
  ASSERT_EQ(key.QueryValue(buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "2024-05-06 07:08:09");

  // No name ever given: the key's unnamed default value.
  CRegistryKey cls(nullptr, "CLSID\\{296A9480-7283-11D3-9179-0004AC780A2A}", HKEY_CLASSES_ROOT);
  ASSERT_EQ(cls.WriteString("voBeep Class"), 1);
  // Stored looks under HKEY_LOCAL_MACHINE, so it must not find what was written under
  // HKEY_CLASSES_ROOT.
  EXPECT_EQ(Stored("", "CLSID\\{296A9480-7283-11D3-9179-0004AC780A2A}"), "<missing>");
  EXPECT_EQ(*(*RegistryStore::Shared())
                 ->GetValue(HKEY_CLASSES_ROOT, "CLSID\\{296A9480-7283-11D3-9179-0004AC780A2A}", ""),
            "voBeep Class");
}

TEST_F(RegistryKeyTest, PathsAndValueNamesIgnoreCase) {
  CRegistryKey writer("ExchangeSeq", kJobKey);
  ASSERT_EQ(writer.WriteInt(5), 1);
  CRegistryKey reader("EXCHANGESEQ", "software/vornak/kestrum/JOB1001");
  EXPECT_EQ(reader.ReadInt(), 5);
  // Writing under another spelling must change the same value, not add a second one; the first key
  // sees the 6.
  ASSERT_EQ(reader.WriteInt(6, "exchangeseq"), 1);
  EXPECT_EQ(writer.ReadInt(), 6);
}

TEST_F(RegistryKeyTest, ValueTooLongForTheBufferIsUnreadable) {
  CRegistryKey key("v", kJobKey);
  ASSERT_EQ(key.WriteString("12345"), 1);
  char buf[6] = "keep";
  // Five characters and the zero byte need 6 bytes. With 5 the read fails as a whole instead of
  // delivering a shortened value.
  EXPECT_EQ(key.ReadString(buf, 5), 0);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(key.status().code(), ERANGE);
  EXPECT_EQ(key.ReadString(buf, 6), 1);
  EXPECT_STREQ(buf, "12345");

  // ReadInt reads at most 250 characters.
  ASSERT_EQ(key.WriteString(("7" + std::string(249, ' ')).c_str()), 1);
  EXPECT_EQ(key.ReadInt(), 7);
  // One blank more makes 251 characters, and the value is unreadable although its number is still
  // 7.
  ASSERT_EQ(key.WriteString(("7" + std::string(250, ' ')).c_str()), 1);
  EXPECT_EQ(key.ReadInt(), 0);
  EXPECT_FALSE(key.ReadIntChecked().ok());
}

TEST_F(RegistryKeyTest, UnreachableStoreAnswersMissingAndFailedWithTheReason) {
  std::string path = dir_.File("no-such-dir/registry.db");
  // The variable takes effect for keys opened from here on, so it has to be set before the key is
  // built.
  setenv("KESTRUM_REGISTRY", path.c_str(), 1);
  CRegistryKey key("JobSeq", "SOFTWARE\\Vornak\\Kestrum");
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(key.Open("JobSeq", "SOFTWARE\\Vornak\\Kestrum", HKEY_LOCAL_MACHINE, nullptr), ENOENT);
  char buf[8] = "keep";
  EXPECT_EQ(key.ReadString(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(key.ReadInt(), 0);
  EXPECT_EQ(key.WriteInt(1001), 0);
  int n = -5;
  EXPECT_FALSE(key.IncrementInt(1, &n));
  // A failed increment must leave the output alone, so a caller never takes a number that was not
  // reserved.
  EXPECT_EQ(n, -5);
  EXPECT_EQ(key.status().code(), ENOENT);
  EXPECT_NE(key.status().message().find(path), std::string::npos) << key.status().message();
  EXPECT_FALSE(key.ReadIntChecked().ok());

  // Other reasons a key does not open.
  setenv("KESTRUM_REGISTRY", registry_.path().c_str(), 1);
  EXPECT_EQ(key.Open("JobSeq", "SOFTWARE\\Vornak\\Kestrum", HKEY_LOCAL_MACHINE, "\\\\elsewhere.invalid"),
            ENOTSUP);
  EXPECT_NE(key.status().message().find("elsewhere.invalid"), std::string::npos);
  EXPECT_EQ(key.Open("JobSeq", "SOFTWARE\\\\Kestrum", HKEY_LOCAL_MACHINE, nullptr), EINVAL);
  EXPECT_EQ(key.Open("JobSeq", "SOFTWARE\\Vornak\\Kestrum", HKEY_LOCAL_MACHINE, "\\\\localhost"), 0);
}

TEST_F(RegistryKeyTest, IncrementReservesBlocksAndRefusesOverflowChangingNothing) {
  CRegistryKey key("VOREPL_ID.ORDERS", kJobKey);
  int last = 0;
  // A counter that was never stored counts as 0, so the first number is 1.
  ASSERT_TRUE(key.IncrementInt(1, &last)) << key.status().message();
  EXPECT_EQ(last, 1);
  ASSERT_TRUE(key.IncrementInt(1000, &last));
  // The block is 2..1001: 1 was stored and 1000 were added.
  EXPECT_EQ(last, 1001);
  EXPECT_EQ(Stored("VOREPL_ID.ORDERS"), "1001");

  ASSERT_EQ(key.WriteInt(INT_MAX - 1), 1);
  ASSERT_TRUE(key.IncrementInt(1, &last));
  EXPECT_EQ(last, INT_MAX);
  // INT_MAX was still handed out, but one more would overflow. Both `last` and the stored text
  // keep the old number.
  EXPECT_FALSE(key.IncrementInt(1, &last));
  EXPECT_EQ(key.status().code(), ERANGE);
  EXPECT_EQ(last, INT_MAX);
  EXPECT_EQ(Stored("VOREPL_ID.ORDERS"), "2147483647");

  // A stored number beyond the range is neither wrapped nor restarted.
  ASSERT_EQ(key.WriteString("99999999999"), 1);
  EXPECT_FALSE(key.IncrementInt(1, &last));
  EXPECT_NE(key.status().message().find("VOREPL_ID.ORDERS"), std::string::npos) << key.status().message();
  EXPECT_EQ(Stored("VOREPL_ID.ORDERS"), "99999999999");

  // Nor is a damaged counter counted from its leading digits or from 0.
  for (const char* damaged : {"abc", "12abc", ""}) {
    ASSERT_EQ(key.WriteString(damaged), 1);
    // Stricter than ReadInt, which takes "12abc" as 12 and empty text as 0. Only a value that is
    // absent starts a counter from nothing.
    EXPECT_FALSE(key.IncrementInt(1, &last)) << damaged;
    EXPECT_EQ(key.status().code(), EINVAL) << damaged;
    EXPECT_EQ(Stored("VOREPL_ID.ORDERS"), damaged);
  }
}

TEST_F(RegistryKeyTest, IncrementsFromThreadsNeverHandOutANumberTwice) {
  std::mutex mu;
  std::vector<std::pair<int, int>> all;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      std::vector<std::pair<int, int>> mine = Reserve(60, t);
      // The mutex covers just the merging of results. The increments ran without it, so only the
      // registry keeps them apart.
      std::lock_guard<std::mutex> lock(mu);
      all.insert(all.end(), mine.begin(), mine.end());
    });
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(all.size(), 360u);
  // Each thread reserves 20 rounds of 1 + 2 + 3, which is 120 numbers, and six threads make 720.
  ExpectBlocksTile(all, 720);
}

TEST_F(RegistryKeyTest, IncrementsFromTwoProcessesNeverHandOutANumberTwice) {
  // Fork before this process touches the store: a child must not inherit an
  // open SQLite connection.
  int go[2], results[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(results), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(go[1]);
    close(results[0]);
    char c;
    // Waits for the parent's byte, so that both processes reserve at about the same time.
    if (read(go[0], &c, 1) != 1) _exit(2);
    for (auto [first, last] : Reserve(150, 1))
      if (!WriteAll(results[1], &first, sizeof first) || !WriteAll(results[1], &last, sizeof last)) _exit(3);
    // _exit keeps the child from running the rest of the test and the fixture's cleanup, which
    // belong to the parent.
    _exit(0);
  }
  close(go[0]);
  // While the parent held this write end itself, ReadInts would never see the end of the child's
  // output.
  close(results[1]);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  std::vector<std::pair<int, int>> all = Reserve(150, 0);
  // The child writes only after its whole Reserve has returned, so a full pipe cannot hold up its
  // increments.
  std::vector<int> theirs = ReadInts(results[0]);
  close(results[0]);
  close(go[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(theirs.size(), 300u);
  for (size_t i = 0; i < theirs.size(); i += 2) all.emplace_back(theirs[i], theirs[i + 1]);
  // Each side took 150 blocks, or 300 numbers, and the child's 300 ints are 150 pairs of first and
  // last.
  ExpectBlocksTile(all, 600);
}

TEST_F(RegistryKeyTest, WhatWasAnsweredAsStoredSurvivesKillNine) {
  int reports[2];
  ASSERT_EQ(pipe(reports), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(reports[0]);
    CRegistryKey key("LastDate", kJobKey);
    if (key.WriteString("2024-05-06 07:08:09") != 1) _exit(2);
    // Count on until killed, reporting each number once it is stored.
    for (;;) {
      int last = 0;
      if (!key.IncrementInt(1, &last, "ExchangeSeq")) _exit(3);
      if (!WriteAll(reports[1], &last, sizeof last)) _exit(4);
    }
  }
  close(reports[1]);
  // Twenty reports show that the child is well into counting before the kill.
  std::vector<int> seen = ReadInts(reports[0], 20);
  kill(child, SIGKILL);
  // Collects what was still in the pipe; it ends because the child's death closed the last write
  // end.
  std::vector<int> rest = ReadInts(reports[0]);
  close(reports[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Tells the kill from the child's own exits with codes 2 to 4.
  ASSERT_TRUE(WIFSIGNALED(status)) << "child ended early with " << status;
  seen.insert(seen.end(), rest.begin(), rest.end());
  ASSERT_GE(seen.size(), 20u);

  EXPECT_EQ(Stored("LastDate"), "2024-05-06 07:08:09");
  CRegistryKey key("ExchangeSeq", kJobKey);
  int stored = key.ReadInt();
  // The one increment that may have committed before its report was cut off.
  EXPECT_GE(stored, seen.back());
  // The child stores first and reports after. If the last report was 57, the store holds 57, or 58
  // when the kill fell between the two steps.
  EXPECT_LE(stored, seen.back() + 1);
  int next = 0;
  ASSERT_TRUE(key.IncrementInt(1, &next)) << key.status().message();
  EXPECT_EQ(next, stored + 1);
}

}  // namespace
}  // namespace kestrum
