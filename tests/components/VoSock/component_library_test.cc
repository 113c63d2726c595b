// VoSock as a component library: what it exports, how it registers, and
// how its class is created, counted, queried and unloaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/com/class_factory.h"
#include "platform/com/com_runtime.h"
#include "platform/com/variant.h"
#include "platform/registry_store.h"
#include "vosock_test.h"

namespace kestrum::test {
namespace {

using ComponentLibraryTest = VoSockTest;

// RTLD_NOLOAD returns a handle only if the library is already mapped, but that handle adds a
// reference. It is closed at once, or the probe itself would keep the library loaded.
bool LibraryLoaded() {
  void* handle = dlopen(kVoSockPath, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// Lists the defined dynamic symbols with nm, one "address type name" line each, and compares the
// whole set, so an extra export fails as well as a missing one. No COM runtime is needed, hence no
// fixture.
TEST(VoSockExports, OnlyTheFourEntryPoints) {
  std::string command = std::string("nm -D --defined-only ") + kVoSockPath;
  FILE* nm = popen(command.c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> names;
  // The scan widths of 7 and 511 leave one byte in each array for the terminator.
  char type[8], name[512];
  unsigned long long address;
  while (std::fscanf(nm, "%llx %7s %511s", &address, type, name) == 3) names.insert(name);
  // pclose gives the exit status of nm, so a tool that is absent or fails is reported here and not
  // as a wrong set of names.
  ASSERT_EQ(pclose(nm), 0);
  EXPECT_EQ(names, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                          "DllRegisterServer", "DllUnregisterServer"}));
}

TEST_F(ComponentLibraryTest, CreatesTheClassByClsidAndByEitherProgID) {
  ComPtr<IvoFTPClient> by_clsid = NewClient();
  ASSERT_TRUE(by_clsid);
  for (const char16_t* progid : {u"VoSock.voFTPClient.1", u"VoSock.voFTPClient"}) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK) << TakeErrorText();
    EXPECT_EQ(clsid, CLSID_voFTPClient);
    ComPtr<IDispatch> object;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               object.ReceiveVoid()),
              S_OK);
    ComPtr<IvoFTPClient> client;
    EXPECT_EQ(object->QueryInterface(IID_IvoFTPClient, client.ReceiveVoid()), S_OK);
    // by_clsid is still alive, so its address cannot have been reused and differing pointers do
    // mean different objects.
    EXPECT_NE(client.get(), by_clsid.get());  // a new object each time
  }
}

TEST_F(ComponentLibraryTest, OneIdentityAndNoForeignInterfaces) {
  ComPtr<IvoFTPClient> client = NewClient();
  // COM identity: asking for IUnknown through any interface of an object must give the same
  // pointer, because callers compare those pointers to tell objects apart.
  ComPtr<IUnknown> a, b;
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(client->QueryInterface(IID_IUnknown, a.ReceiveVoid()), S_OK);
  ASSERT_EQ(client->QueryInterface(IID_IDispatch, dispatch.ReceiveVoid()), S_OK);
  ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, b.ReceiveVoid()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  // Must still be null after both refusals; a failed QueryInterface may not hand out a pointer.
  void* other = nullptr;
  EXPECT_EQ(client->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(client->QueryInterface(MakeGuid("{C7A32407-531A-11D3-9F15-204C4F4F5020}"), &other),
            E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

// Loads the library directly and calls its entry points without the runtime, so the answers of
// DllCanUnloadNow depend on this test's own objects and locks.
TEST_F(ComponentLibraryTest, ClassObjectCountsObjectsAndLocks) {
  void* handle = dlopen(kVoSockPath, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto get = reinterpret_cast<HRESULT (*)(const CLSID&, const IID&, void**)>(
      dlsym(handle, "DllGetClassObject"));
  auto can_unload = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
  ASSERT_TRUE(get && can_unload);

  ComPtr<IClassFactory> factory;
  // An interface id passed as the class id names no class of the library, so no factory comes
  // back.
  EXPECT_EQ(get(IID_IvoFTPClient, IID_IClassFactory, factory.ReceiveVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(get(CLSID_voFTPClient, IID_IClassFactory, factory.ReceiveVoid()), S_OK);

  // The factory is already held here, yet the library says it may go: the factory itself is not
  // counted, only the objects it makes and LockServer.
  EXPECT_EQ(can_unload(), S_OK);
  ComPtr<IvoFTPClient> client;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IvoFTPClient, client.ReceiveVoid()), S_OK);
  EXPECT_EQ(can_unload(), S_FALSE);
  client.Reset();
  EXPECT_EQ(can_unload(), S_OK);
  // A lock keeps the library loaded with no object alive, and each lock needs its matching
  // LockServer(0).
  factory->LockServer(1);
  EXPECT_EQ(can_unload(), S_FALSE);
  factory->LockServer(0);
  EXPECT_EQ(can_unload(), S_OK);

  // Aggregation takes IUnknown only.
  ComPtr<IUnknown> outer;
  // An ordinary object serves as the outer one. It counts as an object too, so it is released
  // before the last check, which also shows that the refused creation left no count behind.
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, outer.ReceiveVoid()), S_OK);
  void* object = nullptr;
  EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IvoFTPClient, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  outer.Reset();
  EXPECT_EQ(can_unload(), S_OK);
  // The factory's code lies in the library, so it must be released before dlclose.
  factory.Reset();
  dlclose(handle);
}

TEST_F(ComponentLibraryTest, UnloadedOnlyOnceNoObjectLives) {
  ComPtr<IvoFTPClient> client = NewClient();
  ASSERT_TRUE(client);
  // With the client alive this must not unload the library, or the get_Port call below would jump
  // into unmapped code.
  CoFreeUnusedLibraries();
  ASSERT_TRUE(LibraryLoaded());
  int16_t port = 0;
  EXPECT_EQ(client->get_Port(&port), S_OK);  // still callable
  EXPECT_EQ(port, 21);
  client.Reset();
  // The library answers that it could go, and the runtime lets it go; it
  // shows dialogs, so the loader keeps it mapped (the toolkit's class
  // tables point into it), and objects are made from it again.
  void* handle = dlopen(kVoSockPath, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);
  // Drops the test's own reference before the runtime is asked again, so that it is not what keeps
  // the library mapped.
  dlclose(handle);
  CoFreeUnusedLibraries();
  EXPECT_TRUE(LibraryLoaded());
  EXPECT_TRUE(NewClient());
}

TEST_F(ComponentLibraryTest, DispatchIdsAndCallsFollowTheInterface) {
  ComPtr<IvoFTPClient> client = NewClient();
  struct Member {
    const char16_t* name;
    DISPID id;
  };
  // The ids are spelled out because they have gaps: 16, 18 and 19 are not in the table, so they
  // can't be counted up as for voCache.
  const Member members[] = {
      {u"Username", 1},     {u"Password", 2},     {u"Address", 3},     {u"Connect", 4},
      {u"Port", 5},         {u"Disconnect", 6},   {u"ChangeDir", 7},   {u"CreateDir", 8},
      {u"ChangeDirUp", 9},  {u"KeepLive", 10},    {u"DeleteFile", 11}, {u"DeleteDir", 12},
      {u"RenameFile", 13},  {u"DataPort", 14},    {u"SetPassive", 15}, {u"SetType", 17},
      {u"WriteFile", 20},   {u"ReadFile", 21},    {u"ReadCurrDir", 22}, {u"GetFileCount", 23},
      {u"GetFileName", 24}, {u"GetFileSize", 25}, {u"IsConnected", 26}, {u"FileList", 27},
  };
  for (const Member& m : members) {
    DISPID id = 0;
    EXPECT_EQ(client->GetIDsOfNames(&m.name, 1, &id), S_OK);
    EXPECT_EQ(id, m.id) << Utf8FromBstr(m.name);
  }

  BString address = BString::FromUtf8("ftp.example.net");
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = address.get();
  // A property put passes its new value as the one named argument, DISPID_PROPERTYPUT; hence the
  // counts 1 and 1.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &put, 1, 1};
  EXPECT_EQ(client->Invoke(3, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(GetText(client.get(), &IvoFTPClient::get_Address), "ftp.example.net");

  DISPPARAMS none;
  // Member 26 is IsConnected. Its S_FALSE for a client that never connected must come through
  // Invoke unchanged, not turned into S_OK.
  EXPECT_EQ(client->Invoke(26, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_FALSE);
  int16_t count = -1;
  VARIANT out;
  out.vt = VT_I2 | VT_BYREF;
  out.piVal = &count;
  DISPPARAMS one{&out, nullptr, 1, 0};
  EXPECT_EQ(client->Invoke(23, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(count, 0);
  VARIANT port;
  // Member 5 is Port; a property get returns its value in the result variant, here 21 as a 16-bit
  // integer.
  EXPECT_EQ(client->Invoke(5, DISPATCH_PROPERTYGET, &none, &port, nullptr, nullptr), S_OK);
  EXPECT_EQ(port.vt, VT_I2);
  EXPECT_EQ(port.iVal, 21);
}

// Does its own set-up without the fixture, since registering and unregistering are what it tests.
TEST(VoSockRegistration, WritesItsOwnPathAndRemovesEverything) {
  ScopedRegistry registry;
  ASSERT_EQ(CoInitialize(), S_OK);
  ASSERT_EQ(RunRegistration(kVoSockPath), S_OK) << TakeErrorText();
  ASSERT_EQ(RunRegistration(kVoSockPath), S_OK);  // twice is fine
  auto store = RegistryStore::Open(registry.path());
  ASSERT_TRUE(store.ok());
  const std::string key = "CLSID\\{C9F034B0-5120-11D3-9F10-204C4F4F5020}";
  char full[PATH_MAX];
  // The registered path is absolute with links resolved, while the build's path need not be, so it
  // is resolved before comparing.
  ASSERT_NE(realpath(kVoSockPath, full), nullptr);
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", ""), full);
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"),
            "Apartment");
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key + "\\ProgID", ""), "VoSock.voFTPClient.1");
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT,
                                 "TypeLib\\{C9F034A3-5120-11D3-9F10-204C4F4F5020}\\1.0", ""),
            "VoSock 1.0 Type Library");

  ComPtr<IvoFTPClient> client;
  // Created before unregistering, so that an object is alive when its registration goes.
  ASSERT_EQ(CoCreateInstance(CLSID_voFTPClient, nullptr, CLSCTX_INPROC_SERVER, IID_IvoFTPClient,
                             client.ReceiveVoid()),
            S_OK);
  ASSERT_EQ(RunRegistration(kVoSockPath, /*unregister=*/true), S_OK);
  EXPECT_FALSE(*(*store)->KeyExists(HKEY_CLASSES_ROOT, key));
  EXPECT_FALSE(*(*store)->KeyExists(HKEY_CLASSES_ROOT, "VoSock.voFTPClient.1"));
  EXPECT_FALSE(*(*store)->KeyExists(HKEY_CLASSES_ROOT, "VoSock.voFTPClient"));
  // Only the library's own keys go; the CLSID parent is shared with other classes and must stay.
  EXPECT_TRUE(*(*store)->KeyExists(HKEY_CLASSES_ROOT, "CLSID"));

  // The living object's own members still work; late-bound calls need the
  // type library, which is gone.
  EXPECT_EQ(PutText(client.get(), &IvoFTPClient::put_Username, "anonymous"), S_OK);
  const char16_t* name = u"Username";
  DISPID id;
  EXPECT_EQ(client->GetIDsOfNames(&name, 1, &id), TYPE_E_LIBNOTREGISTERED);
  // The object must be released before CoUninitialize.
  client.Reset();
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_voFTPClient, nullptr, CLSCTX_INPROC_SERVER, IID_IvoFTPClient,
                             &object),
            REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

}  // namespace
}  // namespace kestrum::test
