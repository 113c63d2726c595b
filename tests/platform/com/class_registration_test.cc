/*
 * Registers a small test module in a registry of the test's own and checks what is written,
 * replaced and removed, and how creation fails when something is missing. The fixture opens a
 * second view of the same store, so entries are read directly and not through the registration
 * code under test. COM is initialized around each fixture test, since creating an object depends
 * on it. The tests compare whole subtrees as maps, which makes an entry too many fail just like a
 * missing one.
 */
#include "platform/com/class_registration.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "platform/registry_store.h"
#include "support/scoped_registry.h"
#include "test_counter.h"

namespace kestrum::test {
namespace {

const char kPath[] = "/opt/kestrum/lib/libKestrumTest.so";
const char kClassKey[] = "CLSID\\{6B1D4C20-0000-4000-8000-0000000000C1}";

class ClassRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened on the path of registry_, so the test sees the entries that registration writes.
    Result<std::shared_ptr<RegistryStore>> opened = RegistryStore::Open(registry_.path());
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    store_ = *opened;
    CoInitialize();
  }
  void TearDown() override { CoUninitialize(); }

  // Every value below HKEY_CLASSES_ROOT\key, as "subkey|name" -> value.
  std::map<std::string, std::string> Values(const std::string& key) {
    std::map<std::string, std::string> out;
    Collect(key, "", &out);
    return out;
  }
  // Walks the tree depth first, with `key` as the full path for the store and `rel` as the path
  // below the starting key for the map. A default value has an empty name, so that of
  // InprocServer32 is listed as "InprocServer32|". The result goes through `out` because the
  // ASSERTs need a function returning void.
  void Collect(const std::string& key, const std::string& rel, std::map<std::string, std::string>* out) {
    auto names = store_->ListValueNames(HKEY_CLASSES_ROOT, key);
    ASSERT_TRUE(names.ok());
    for (const std::string& n : *names)
      (*out)[rel + "|" + n] = **store_->GetValue(HKEY_CLASSES_ROOT, key, n);
    auto subkeys = store_->ListSubkeys(HKEY_CLASSES_ROOT, key);
    ASSERT_TRUE(subkeys.ok());
    // A subkey gets an entry of its own, so one without values, like Programmable, still shows. At
    // the top level no backslash is put in front, giving "CLSID" and not "\CLSID".
    for (const std::string& s : *subkeys) {
      (*out)[rel + (rel.empty() ? "" : "\\") + s] = "<key>";
      Collect(key + "\\" + s, rel + (rel.empty() ? "" : "\\") + s, out);
    }
  }
  bool Exists(const std::string& key) { return *store_->KeyExists(HKEY_CLASSES_ROOT, key); }

  ScopedRegistry registry_;
  std::shared_ptr<RegistryStore> store_;
};

TEST_F(ClassRegistrationTest, WritesTheEntriesOfEveryClass) {
  ASSERT_EQ(RegisterModule(TestModule(), kPath), S_OK);
  using Map = std::map<std::string, std::string>;
  EXPECT_EQ(Values("KestrumTest.testCounter.1"),
            (Map{{"|", "testCounter Class"},
                 {"CLSID", "<key>"},
                 {"CLSID|", "{6B1D4C20-0000-4000-8000-0000000000C1}"}}));
  // The name without a version carries CurVer as well, which leads to the versioned one.
  EXPECT_EQ(Values("KestrumTest.testCounter"),
            (Map{{"|", "testCounter Class"},
                 {"CLSID", "<key>"},
                 {"CLSID|", "{6B1D4C20-0000-4000-8000-0000000000C1}"},
                 {"CurVer", "<key>"},
                 {"CurVer|", "KestrumTest.testCounter.1"}}));
  EXPECT_EQ(Values(kClassKey),
            (Map{{"|", "testCounter Class"},
                 {"InprocServer32", "<key>"},
                 {"InprocServer32|", kPath},
                 {"InprocServer32|ThreadingModel", "Apartment"},
                 {"ProgID", "<key>"},
                 {"ProgID|", "KestrumTest.testCounter.1"},
                 {"Programmable", "<key>"},
                 {"TypeLib", "<key>"},
                 {"TypeLib|", "{6B1D4C20-0000-4000-8000-0000000000A0}"},
                 {"VersionIndependentProgID", "<key>"},
                 {"VersionIndependentProgID|", "KestrumTest.testCounter"}}));
  EXPECT_EQ(**store_->GetValue(HKEY_CLASSES_ROOT,
                               "TypeLib\\{6B1D4C20-0000-4000-8000-0000000000A0}\\1.0", ""),
            "KestrumTest 1.0 Type Library");
  // The help directory is the module's path without its file name.
  EXPECT_EQ(**store_->GetValue(HKEY_CLASSES_ROOT,
                               "TypeLib\\{6B1D4C20-0000-4000-8000-0000000000A0}\\1.0\\HELPDIR", ""),
            "/opt/kestrum/lib");
  CLSID clsid;
  // Resolves the name through the COM lookup too, which shows that the entries work and not just
  // that they are there.
  ASSERT_EQ(CLSIDFromProgID(u"KestrumTest.testCounter", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_testCounter);
  UnregisterModule(TestModule());
}

TEST_F(ClassRegistrationTest, RegisteringTwiceLeavesOneSetOfEntries) {
  // A different path from the second registration, so that a leftover of the first would be
  // noticed.
  ASSERT_EQ(RegisterModule(TestModule(), "/old/place/libKestrumTest.so"), S_OK);
  std::string stray = std::string(kClassKey) + "\\Stray";
  // The extra subkey and value are not part of a registration. They vanish only if the class key
  // is cleared before it is written again; overwriting the known entries would leave them.
  ASSERT_TRUE(store_->CreateKey(HKEY_CLASSES_ROOT, stray).ok());
  ASSERT_TRUE(store_->SetValue(HKEY_CLASSES_ROOT, kClassKey, "Old", "x").ok());
  ASSERT_EQ(RegisterModule(TestModule(), kPath), S_OK);
  std::map<std::string, std::string> values = Values(kClassKey);
  // count() does not insert, whereas [] would add a missing name and change the size checked
  // below.
  EXPECT_EQ(values.count("Stray"), 0u);
  EXPECT_EQ(values.count("|Old"), 0u);
  EXPECT_EQ(values["InprocServer32|"], kPath);
  // The same 11 entries that the first test lists for the class key.
  EXPECT_EQ(values.size(), 11u);
  UnregisterModule(TestModule());
}

TEST_F(ClassRegistrationTest, RemovalTakesEveryEntryButTheClsidKey) {
  // A class of someone else, which removal must leave alone along with the CLSID key they share.
  ASSERT_TRUE(store_->CreateKey(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-0000000000FF}").ok());
  ASSERT_EQ(RegisterModule(TestModule(), kPath), S_OK);
  EXPECT_EQ(UnregisterModule(TestModule()), S_OK);
  EXPECT_FALSE(Exists("KestrumTest.testCounter.1"));
  EXPECT_FALSE(Exists("KestrumTest.testCounter"));
  EXPECT_FALSE(Exists(kClassKey));
  EXPECT_FALSE(Exists("TypeLib\\{6B1D4C20-0000-4000-8000-0000000000A0}"));
  EXPECT_TRUE(Exists("CLSID\\{00000000-0000-0000-0000-0000000000FF}"));
  // Removing what is not there is no failure.
  EXPECT_EQ(UnregisterModule(TestModule()), S_OK);
  EXPECT_TRUE(Exists("CLSID"));
}

// The registration tools tell a file that cannot be loaded from one that
// is no component library, before anything is called.
TEST(CallRegistrationEntry, AFileThatIsNoComponentLibraryIsToldApart) {
  std::string why;
  EXPECT_EQ(CallRegistrationEntry("/nonexistent/libKestrumTest.so", false, &why), CO_E_DLLNOTFOUND);
  EXPECT_NE(why.find("/nonexistent/libKestrumTest.so"), std::string::npos) << why;
  why.clear();
  // The math library loads but has no registration entry, hence a different code from a file that
  // cannot be loaded. `why` was cleared first, so its being empty shows that this failure adds no
  // text.
  EXPECT_EQ(CallRegistrationEntry("libm.so.6", true, &why), CO_E_ERRORINDLL);
  EXPECT_EQ(why, "");
}

TEST_F(ClassRegistrationTest, CreationFailuresSayWhatIsMissing) {
  void* object = nullptr;
  // Nothing has been registered in this test yet, so the class is unknown. The error text is taken
  // right after the failing call, before another call can set its own.
  EXPECT_EQ(CoCreateInstance(CLSID_testCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_NE(TakeErrorText().find("is not registered"), std::string::npos);

  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(u"KestrumTest.nothing", &clsid), CO_E_CLASSSTRING);
  EXPECT_NE(TakeErrorText().find("KestrumTest.nothing"), std::string::npos);

  // Registering succeeds although the file does not exist: the path is just written down, and
  // loading is first tried when an object is created.
  ASSERT_EQ(RegisterModule(TestModule(), "/nonexistent/libKestrumTest.so"), S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_testCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            CO_E_DLLNOTFOUND);
  EXPECT_NE(TakeErrorText().find("/nonexistent/libKestrumTest.so"), std::string::npos);
  // The class is registered now, but as an in-process server, so asking for a local server still
  // finds no class.
  EXPECT_EQ(CoCreateInstance(CLSID_testCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);

  // Undoes the initialization made in SetUp to show the error without it. The CoInitialize below
  // restores the balance for the CoUninitialize in TearDown.
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_testCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            CO_E_NOTINITIALIZED);
  CoInitialize();
  UnregisterModule(TestModule());
}

}  // namespace
}  // namespace kestrum::test
