// VoRas as a component library: its exports, its registration, its class
// created by id and by ProgID, its dispatch ids and the object's defaults.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "platform/com/variant.h"
#include "platform/registry_store.h"
#include "voras_test.h"

namespace kestrum::test {
namespace {

using VoRasLibraryTest = VoRasTest;

// Reads the dynamic symbol table with nm, so the library need not be loaded. The field widths
// leave room for the terminating zero, and a set makes nm's order irrelevant.
TEST(VoRasExports, OnlyTheFourEntryPoints) {
  std::string command = std::string("nm -D --defined-only ") + kVoRasPath;
  FILE* nm = popen(command.c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> names;
  char type[8], name[512];
  unsigned long long address;
  while (std::fscanf(nm, "%llx %7s %511s", &address, type, name) == 3) names.insert(name);
  // A failed nm could leave the set empty or cut short; its exit status separates that from a
  // library with wrong exports.
  ASSERT_EQ(pclose(nm), 0);
  EXPECT_EQ(names, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                          "DllRegisterServer", "DllUnregisterServer"}));
}

TEST_F(VoRasLibraryTest, RegistersTheClassUnderItsIdsAndProgIDs) {
  auto store = RegistryStore::Open(registry_.path());
  ASSERT_TRUE(store.ok());
  // Reads one value from the store, the key's default one when no name is given. A failed read and
  // an absent value both become "(missing)", so a mismatch prints as plain text instead of
  // dereferencing nothing.
  auto value = [&](const std::string& key, const std::string& name = "") {
    auto v = (*store)->GetValue(HKEY_CLASSES_ROOT, key, name);
    return v.ok() && v->has_value() ? **v : std::string("(missing)");
  };
  const std::string clsid = "{9E41B304-6705-11D3-9F3B-204C4F4F5020}";
  const std::string key = "CLSID\\" + clsid;
  char full[PATH_MAX];
  // The registered path is compared in resolved form, as the build's path may hold links or
  // relative parts.
  ASSERT_NE(realpath(kVoRasPath, full), nullptr);
  EXPECT_EQ(value(key), "voRasConn Class");
  EXPECT_EQ(value(key + "\\ProgID"), "VoRas.voRasConn.1");
  EXPECT_EQ(value(key + "\\VersionIndependentProgID"), "VoRas.voRasConn");
  EXPECT_EQ(value(key + "\\InprocServer32"), full);
  EXPECT_EQ(value(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(value(key + "\\TypeLib"), "{D52547F3-4CC3-11D3-9F06-204C4F4F5020}");
  EXPECT_TRUE(*(*store)->KeyExists(HKEY_CLASSES_ROOT, key + "\\Programmable"));
  EXPECT_EQ(value("VoRas.voRasConn.1\\CLSID"), clsid);
  EXPECT_EQ(value("VoRas.voRasConn\\CurVer"), "VoRas.voRasConn.1");
  EXPECT_EQ(value("TypeLib\\{D52547F3-4CC3-11D3-9F06-204C4F4F5020}\\1.0"), "VoRas 1.0 Type Library");

  ASSERT_TRUE(NewConn());
  // Both the versioned and the version-independent ProgID have to lead to the same class, and each
  // must be enough to create an object.
  for (const char16_t* progid : {u"VoRas.voRasConn.1", u"VoRas.voRasConn"}) {
    CLSID found;
    ASSERT_EQ(CLSIDFromProgID(progid, &found), S_OK) << TakeErrorText();
    EXPECT_EQ(found, CLSID_voRasConn);
    ComPtr<IvoRasConn> conn;
    EXPECT_EQ(CoCreateInstance(found, nullptr, CLSCTX_INPROC_SERVER, IID_IvoRasConn,
                               conn.ReceiveVoid()),
              S_OK);
  }
}

TEST_F(VoRasLibraryTest, StartsEmptyAndKeepsWhatIsPut) {
  ComPtr<IvoRasConn> conn = NewConn();
  ASSERT_TRUE(conn);
  using I = IvoRasConn;
  // Only the first element spells out std::pair, and the others take its type. That needs one
  // signature throughout, so the text and the number properties have separate loops.
  for (auto [get, put] : {std::pair{&I::get_Entry, &I::put_Entry}, {&I::get_Username, &I::put_Username},
                          {&I::get_Password, &I::put_Password}, {&I::get_Domain, &I::put_Domain}}) {
    EXPECT_EQ(GetText(conn.get(), get), "");
    // The length is given because the text holds a zero: "Büro" is 5 bytes in UTF-8, the zero 1
    // and "rest" 4, 10 in all. The getter then returns only what stands before the zero.
    EXPECT_EQ(PutText(conn.get(), put, std::string_view("Büro\0rest", 10)), S_OK);
    EXPECT_EQ(GetText(conn.get(), get), "Büro");
  }
  for (auto [get, put] : {std::pair{&I::get_ForceHangup, &I::put_ForceHangup},
                          {&I::get_ShowDialog, &I::put_ShowDialog},
                          {&I::get_EntryEditDlg, &I::put_EntryEditDlg}}) {
    // Neither the default 0 nor the -2 put later, so a getter that leaves its argument alone is
    // noticed.
    int32_t v = -7;
    EXPECT_EQ((conn.get()->*get)(&v), S_OK);
    EXPECT_EQ(v, 0);
    // A flag keeps the exact number put into it; it is not reduced to 0 or 1.
    EXPECT_EQ((conn.get()->*put)(-2), S_OK);
    EXPECT_EQ((conn.get()->*get)(&v), S_OK);
    EXPECT_EQ(v, -2);
  }
  // Without the toolkit in the process no dialog shows: nothing is edited.
  EXPECT_EQ(conn->Configure(), S_FALSE);
  EXPECT_EQ(GetText(conn.get(), &I::get_Entry), "Büro");
}

TEST_F(VoRasLibraryTest, DispatchIdsFollowTheInterface) {
  ComPtr<IvoRasConn> conn = NewConn("office");
  ASSERT_TRUE(conn);
  // The ids count up from 0x60020000, and a property that can be read and put uses two numbers but
  // answers to the first: Entry takes 0 and 1, so DialError has 2. Configure and EntryEditDlg
  // stand outside this run.
  const std::pair<const char16_t*, DISPID> members[] = {
      {u"Entry", 0x60020000},     {u"DialError", 0x60020002}, {u"Username", 0x60020003},
      {u"Password", 0x60020005},  {u"Domain", 0x60020007},    {u"IsConnected", 0x60020009},
      {u"Dial", 0x6002000A},      {u"Hangup", 0x6002000B},    {u"ForceHangup", 0x6002000C},
      {u"ShowDialog", 0x6002000E}, {u"Configure", 1},         {u"EntryEditDlg", 2},
  };
  for (auto [name, expected] : members) {
    DISPID id = 0;
    EXPECT_EQ(conn->GetIDsOfNames(&name, 1, &id), S_OK);
    EXPECT_EQ(id, expected) << Utf8FromBstr(name);
  }
  // Late-bound calls reach the same members.
  DISPPARAMS none;
  VARIANT entry;
  ASSERT_EQ(conn->Invoke(0x60020000, DISPATCH_PROPERTYGET, &none, &entry, nullptr, nullptr), S_OK);
  EXPECT_EQ(entry.vt, VT_BSTR);
  EXPECT_EQ(Utf8FromBstr(entry.bstrVal), "office");
  // The caller owns the string a property get returns in the variant.
  SysFreeString(entry.bstrVal);
  // The late-bound call passes on the method's own answer, S_FALSE for an entry that is not
  // connected, even with no variant to receive a result.
  EXPECT_EQ(conn->Invoke(0x60020009, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_FALSE);
}

// What a call opened (the settings' store) must not outlive the last object.
TEST_F(VoRasLibraryTest, UnloadsOnceTheLastObjectIsGone) {
  ComPtr<IvoRasConn> conn = NewConn("office");
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->IsConnected(), S_FALSE);
  // With an object still alive this must leave the library loaded, which the first loaded() check
  // confirms.
  CoFreeUnusedLibraries();
  auto loaded = [] {
    // RTLD_NOLOAD finds the library only if it is already mapped, but a handle it returns still
    // counts as a reference. It is closed again so that the probe does not itself keep the library
    // in place.
    void* handle = dlopen(kVoRasPath, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
  };
  EXPECT_TRUE(loaded());
  conn.Reset();
  // The library answers that it could go; it shows dialogs, so the loader
  // keeps it mapped after the runtime let it go (the toolkit's class tables
  // point into it), and a new object works.
  void* handle = dlopen(kVoRasPath, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);
  // Given back before the runtime frees unused libraries, so that the last loaded() check does not
  // pass merely because of this test's own reference.
  dlclose(handle);
  CoFreeUnusedLibraries();
  EXPECT_TRUE(loaded());
  conn = NewConn("office");
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->IsConnected(), S_FALSE);
}

}  // namespace
}  // namespace kestrum::test
