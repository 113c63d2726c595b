/*
 * Tests the SQLite-backed store beneath the registry keys: path normalisation, keys and values,
 * atomic updates, and errors from opening or locking. The fixture opens a new database file for
 * each of its tests, and Get flattens a lookup into a plain string. Some tests reach the same file
 * from outside, through the sqlite3 command started by RunCommand or through a second SQLite
 * connection, to show that the store works with what is in the file.
 */
#include "platform/registry_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace kestrum {
namespace {

using Names = std::vector<std::string>;

class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<std::shared_ptr<RegistryStore>> opened = RegistryStore::Open(dir_.File("registry.db"));
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs with a null
    // store_.
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    store_ = *opened;
  }

  std::string Get(RegistryRoot root, const char* key, const char* name) {
    Result<std::optional<std::string>> v = store_->GetValue(root, key, name);
    // A failed lookup and an absent value both come back as "<missing>", but only the failure is
    // recorded as a test error.
    EXPECT_TRUE(v.ok()) << v.status().message();
    return v.ok() && *v ? **v : "<missing>";
  }

  test::TempDir dir_;
  std::shared_ptr<RegistryStore> store_;
};

// Runs argv without a shell; answers its exit status.
int RunCommand(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    // execvp wants pointers to non-const char but does not change the strings. They point into
    // `args`, which lives until the exec.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when the command could not be started; 127 is the shell's usual code for that.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A command ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RegistryKeyPath, NormalFormAndRefusals) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: refused
  } cases[] = {
      {"SOFTWARE\\Vornak\\Kestrum", "SOFTWARE\\Vornak\\Kestrum"},
      {"SOFTWARE/Vornak/Kestrum", "SOFTWARE\\Vornak\\Kestrum"},
      {"\\SOFTWARE\\Vornak\\", "SOFTWARE\\Vornak"},
      {"", ""},
      {"\\", ""},
      {"SOFTWARE\\\\Vornak", nullptr},
      {"CLSID\\{9E41B304-6705-11D3-9F3B-204C4F4F5020}\\InprocServer32",
       "CLSID\\{9E41B304-6705-11D3-9F3B-204C4F4F5020}\\InprocServer32"},
  };
  // Separators at either end are dropped and slashes become backslashes, but an empty part in the
  // middle is refused. Letter case stays as given.
  for (const Case& c : cases) {
    Result<std::string> got = NormalizeKeyPath(c.in);
    if (c.out == nullptr) {
      EXPECT_FALSE(got.ok()) << c.in;
      EXPECT_EQ(got.status().code(), EINVAL);
    } else {
      ASSERT_TRUE(got.ok()) << c.in << ": " << got.status().message();
      EXPECT_EQ(*got, c.out);
    }
  }
  EXPECT_TRUE(NormalizeKeyPath(std::string(255, 'k')).ok());
  // The 256 characters sit in the second part, so the length check must reach beyond the first
  // name.
  EXPECT_FALSE(NormalizeKeyPath("A\\" + std::string(256, 'k')).ok());
}

TEST_F(RegistryStoreTest, CreateKeyMakesParentsAndKeepsFirstSpelling) {
  ASSERT_TRUE(store_->CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vornak\\Kestrum\\Job1001").ok());
  for (const char* k :
       {"SOFTWARE", "software/vornak", "SOFTWARE\\Vornak\\Kestrum", "SOFTWARE\\VORNAK\\KESTRUM\\JOB1001"})
    EXPECT_TRUE(*store_->KeyExists(HKEY_LOCAL_MACHINE, k)) << k;
  EXPECT_FALSE(*store_->KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vornak\\Kestrum\\Job1002"));
  EXPECT_FALSE(*store_->KeyExists(HKEY_CLASSES_ROOT, "SOFTWARE"));

  // Creating an existing key again succeeds and keeps its spelling, which is why the lists below
  // show "Job1001" and not "job1001".
  ASSERT_TRUE(store_->CreateKey(HKEY_LOCAL_MACHINE, "software\\vornak\\kestrum\\job1001").ok());
  ASSERT_TRUE(store_->CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vornak\\Kestrum\\Job1002").ok());
  // Only direct children are listed, so the deeper keys do not appear here.
  EXPECT_EQ(*store_->ListSubkeys(HKEY_LOCAL_MACHINE, ""), Names{"SOFTWARE"});
  EXPECT_EQ(*store_->ListSubkeys(HKEY_LOCAL_MACHINE, "software\\VORNAK\\kestrum"),
            (Names{"Job1001", "Job1002"}));
}

TEST_F(RegistryStoreTest, ValuesIgnoreNameCaseAndRootsAreApart) {
  const char* key = "SOFTWARE\\Vornak\\Kestrum";
  ASSERT_TRUE(store_->CreateKey(HKEY_LOCAL_MACHINE, key).ok());
  ASSERT_TRUE(store_->CreateKey(HKEY_CLASSES_ROOT, key).ok());
  ASSERT_TRUE(store_->SetValue(HKEY_LOCAL_MACHINE, key, "JobSeq", "1001").ok());
  // Slashes and other letter case still reach the same value, so this overwrites "1001" and adds
  // no second name.
  ASSERT_TRUE(store_->SetValue(HKEY_LOCAL_MACHINE, "software/vornak/kestrum", "JOBSEQ", "1002").ok());
  ASSERT_TRUE(store_->SetValue(HKEY_LOCAL_MACHINE, key, "", "default text").ok());
  ASSERT_TRUE(store_->SetValue(HKEY_CLASSES_ROOT, key, "JobSeq", "7").ok());

  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, key, "jobseq"), "1002");
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, key, ""), "default text");
  EXPECT_EQ(Get(HKEY_CLASSES_ROOT, key, "JobSeq"), "7");
  // The value keeps the name it was first written with, although the last write said "JOBSEQ".
  EXPECT_EQ(*store_->ListValueNames(HKEY_LOCAL_MACHINE, key), (Names{"", "JobSeq"}));

  EXPECT_TRUE(*store_->DeleteValue(HKEY_LOCAL_MACHINE, key, "JOBSEQ"));
  // The answer tells whether there was anything to delete, so the second call gives false without
  // being an error.
  EXPECT_FALSE(*store_->DeleteValue(HKEY_LOCAL_MACHINE, key, "JobSeq"));
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, key, "JobSeq"), "<missing>");
  EXPECT_EQ(Get(HKEY_CLASSES_ROOT, key, "JobSeq"), "7");
}

TEST_F(RegistryStoreTest, DeleteKeyRemovesItsTreeAndNothingBeside) {
  // Names chosen so that a prefix or a LIKE wildcard would catch the wrong key.
  const char* keys[] = {"CLSID\\{A}\\InprocServer32",
                        "CLSID\\{A}\\Programmable",
                        "CLSID\\{A}x",
                        "CLSID\\a_b",
                        "CLSID\\axb",
                        "CLSID\\a%"};
  for (const char* k : keys) {
    ASSERT_TRUE(store_->CreateKey(HKEY_CLASSES_ROOT, k).ok()) << k;
    // Each key stores its own path as its default value, so a survivor can be recognised as intact
    // later.
    ASSERT_TRUE(store_->SetValue(HKEY_CLASSES_ROOT, k, "", k).ok());
  }
  ASSERT_TRUE(
      store_->SetValue(HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32", "ThreadingModel", "Apartment").ok());
  // This key was never created by name; it exists as the parent of the two below it.
  ASSERT_TRUE(store_->SetValue(HKEY_CLASSES_ROOT, "CLSID\\{A}", "", "voBeep Class").ok());

  // Takes both subkeys and their values along, while "{A}x" merely begins with the same text and
  // must stay.
  EXPECT_TRUE(*store_->DeleteKey(HKEY_CLASSES_ROOT, "clsid\\{a}"));
  // As a LIKE pattern the underscore stands for any one character and would also delete "axb".
  EXPECT_TRUE(*store_->DeleteKey(HKEY_CLASSES_ROOT, "CLSID\\a_b"));
  EXPECT_FALSE(*store_->DeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{A}"));

  EXPECT_EQ(*store_->ListSubkeys(HKEY_CLASSES_ROOT, "CLSID"), (Names{"a%", "axb", "{A}x"}));
  EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32", "ThreadingModel"), "<missing>");
  EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "CLSID\\{A}x", ""), "CLSID\\{A}x");
  EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "CLSID\\axb", ""), "CLSID\\axb");
  // The root itself cannot be deleted.
  EXPECT_FALSE(store_->DeleteKey(HKEY_CLASSES_ROOT, "").ok());
}

TEST_F(RegistryStoreTest, WritingToADeletedKeyFails) {
  ASSERT_TRUE(store_->CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Gone").ok());
  ASSERT_TRUE(*store_->DeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Gone"));
  // SetValue does not create a missing key. A late writer gets ENOENT and the path, and the
  // deleted key does not come back.
  Status st = store_->SetValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Gone", "x", "1");
  EXPECT_EQ(st.code(), ENOENT);
  EXPECT_NE(st.message().find("SOFTWARE\\Gone"), std::string::npos) << st.message();
  // UpdateValue follows the same rule, even though its function would supply a value.
  EXPECT_EQ(store_
                ->UpdateValue(
                    HKEY_LOCAL_MACHINE, "SOFTWARE\\Gone", "x",
                    [](const std::optional<std::string>&) -> Result<std::string> { return std::string("1"); })
                .status()
                .code(),
            ENOENT);
}

TEST_F(RegistryStoreTest, UpdateFromThreadsLosesNoChangeAndRefusalKeepsValue) {
  ASSERT_TRUE(store_->CreateKey(HKEY_LOCAL_MACHINE, "K").ok());
  // The function receives no value on the very first update and starts from 0 then.
  auto add_one = [](const std::optional<std::string>& v) -> Result<std::string> {
    return std::to_string((v ? std::stoi(*v) : 0) + 1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      // Six threads adding 50 each must reach 300. If reading and writing back were separate
      // steps, two threads could read the same number and one addition would vanish.
      for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(store_->UpdateValue(HKEY_LOCAL_MACHINE, "K", "n", add_one).ok());
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "K", "n"), "300");

  // An error from the function is handed to the caller with its code, and nothing is written.
  Result<std::string> refused = store_->UpdateValue(
      HKEY_LOCAL_MACHINE, "K", "n",
      [](const std::optional<std::string>&) -> Result<std::string> { return Status::Error("no", ERANGE); });
  EXPECT_EQ(refused.status().code(), ERANGE);
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "K", "n"), "300");
}

TEST_F(RegistryStoreTest, HandEditsWithTheSqlite3CommandAreSeen) {
  const char* key = "SOFTWARE\\Vornak\\Kestrum\\Job1001";
  ASSERT_TRUE(store_->CreateKey(HKEY_LOCAL_MACHINE, key).ok());
  ASSERT_TRUE(store_->SetValue(HKEY_LOCAL_MACHINE, key, "ExchangeSeq", "41").ok());
  std::string db = store_->path();
  // The statements the README gives users, with the store open meanwhile.
  ASSERT_EQ(
      RunCommand({"sqlite3", db,
                  "UPDATE registry_values SET value = '45' WHERE key = 'SOFTWARE\\Vornak\\Kestrum\\Job1001' "
                  "AND name = 'ExchangeSeq';"}),
      0);
  // The store must read the file anew; a remembered value would still say "41".
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, key, "ExchangeSeq"), "45");
  // The number is unquoted and the name in lower case: the value must still read back as text, and
  // the table itself has to match names without regard to case.
  ASSERT_EQ(RunCommand({"sqlite3", db, "UPDATE registry_values SET value = 46 WHERE name = 'exchangeseq';"}),
            0);
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, key, "ExchangeSeq"), "46");
  std::string out = dir_.File("out.txt");
  // The database and output paths arrive as $0 and $1, so characters in them need no escaping
  // inside the script.
  ASSERT_EQ(RunCommand({"sh", "-c",
                        "sqlite3 \"$0\" \"SELECT root, key, name, value FROM registry_values;\" > \"$1\"", db,
                        out}),
            0);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  // The sqlite3 command separates columns with a bar. The root is stored by its name, which keeps
  // the table readable by hand.
  EXPECT_EQ(line, "HKEY_LOCAL_MACHINE|SOFTWARE\\Vornak\\Kestrum\\Job1001|ExchangeSeq|46");
}

TEST_F(RegistryStoreTest, LockHeldElsewhereFailsWritesWithReasonButNotReads) {
  ASSERT_TRUE(store_->CreateKey(HKEY_LOCAL_MACHINE, "K").ok());
  ASSERT_TRUE(store_->SetValue(HKEY_LOCAL_MACHINE, "K", "n", "1").ok());
  Result<std::shared_ptr<RegistryStore>> impatient = RegistryStore::Open(store_->path(), 50);
  ASSERT_TRUE(impatient.ok());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(store_->path().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything. Other
  // connections can still read but not write.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  Status st = (*impatient)->SetValue(HKEY_LOCAL_MACHINE, "K", "n", "2");
  EXPECT_EQ(st.code(), EBUSY);
  EXPECT_NE(st.message().find(store_->path()), std::string::npos) << st.message();
  Result<std::optional<std::string>> read = (*impatient)->GetValue(HKEY_LOCAL_MACHINE, "K", "n");
  ASSERT_TRUE(read.ok()) << read.status().message();
  // Still the old value, so the refused write left no trace.
  EXPECT_EQ(**read, "1");

  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // The same store object writes again once the lock is gone; EBUSY does not stick to it.
  EXPECT_TRUE((*impatient)->SetValue(HKEY_LOCAL_MACHINE, "K", "n", "2").ok());
}

TEST(RegistryStoreOpen, FailuresNameTheFileAndTheCause) {
  test::TempDir dir;
  std::string missing = dir.File("no-such-dir/registry.db");
  Result<std::shared_ptr<RegistryStore>> r = RegistryStore::Open(missing);
  EXPECT_EQ(r.status().code(), ENOENT);
  EXPECT_NE(r.status().message().find(missing), std::string::npos) << r.status().message();

  std::string garbage = dir.File("garbage.db");
  // The temporary stream closes at the end of this statement, so the file is complete before Open
  // sees it. Its content has no SQLite header.
  std::ofstream(garbage) << std::string(4096, 'x');
  r = RegistryStore::Open(garbage);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.status().message().find(garbage), std::string::npos) << r.status().message();

  std::string newer = dir.File("newer.db");
  // Marks a new database with schema version 2, which Open must refuse.
  ASSERT_EQ(RunCommand({"sqlite3", newer, "PRAGMA user_version = 2;"}), 0);
  r = RegistryStore::Open(newer);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.status().message().find("newer"), std::string::npos) << r.status().message();
}

}  // namespace
}  // namespace kestrum
