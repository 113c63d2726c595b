// VoExec as a component library: its classes are registered under their
// identities and created by class id, with their defaults and dispatch ids.
#include <gtest/gtest.h>

#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "platform/com/variant.h"
#include "platform/registry_store.h"
#include "voexec_test.h"

namespace kestrum::test {
namespace {

using VoExecLibraryTest = VoExecTest;

TEST_F(VoExecLibraryTest, EveryClassIsRegisteredUnderItsProgIDsAndCreatableById) {
  // The foreign id is the other class's interface, which the object must refuse. Without that
  // check, a class answering to every id would pass.
  struct Class {
    const char16_t* progId;
    const char16_t* versionedProgId;
    CLSID clsid;
    IID iid;
    IID foreign;
  };
  const Class classes[] = {
      {u"VoExec.voAppExec", u"VoExec.voAppExec.1", CLSID_voAppExec, IID_IvoAppExec, IID_IvoSleep},
      {u"VoExec.voSleep", u"VoExec.voSleep.1", CLSID_voSleep, IID_IvoSleep, IID_IvoAppExec},
  };
  for (const Class& c : classes) {
    SCOPED_TRACE(Utf8FromBstr(c.progId));
    // The plain and the versioned ProgID must both lead to the same class id.
    for (const char16_t* progId : {c.progId, c.versionedProgId}) {
      CLSID clsid;
      ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << TakeErrorText();
      EXPECT_EQ(clsid, c.clsid);
    }
    // The pointer asked for by c.iid is held as IDispatch, which works because both interfaces
    // derive from it.
    ComPtr<IDispatch> object;
    ASSERT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, c.iid, object.ReceiveVoid()), S_OK)
        << TakeErrorText();
    void* other = nullptr;
    EXPECT_EQ(object->QueryInterface(c.foreign, &other), E_NOINTERFACE);
  }
}

TEST_F(VoExecLibraryTest, RegistryEntriesNameTheClassAndItsTypeLibrary) {
  // The test opens the store named by the environment and reads the entries directly, so it sees
  // what registration wrote and not just what COM makes of it.
  const char* path = std::getenv("KESTRUM_REGISTRY");
  ASSERT_NE(path, nullptr);
  auto store = RegistryStore::Open(path);
  ASSERT_TRUE(store.ok());
  const std::string key = "CLSID\\{4048C994-6C96-11D3-9F44-204C4F4F5020}";
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key, ""), "voSleep Class");
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key + "\\VersionIndependentProgID", ""), "VoExec.voSleep");
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key + "\\TypeLib", ""),
            "{9E41B2F5-6705-11D3-9F3B-204C4F4F5020}");
  // CurVer leads from the version-independent ProgID to the versioned one.
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, "VoExec.voAppExec\\CurVer", ""), "VoExec.voAppExec.1");
}

TEST_F(VoExecLibraryTest, NewObjectsHoldTheirDefaults) {
  ComPtr<IvoAppExec> exec = NewAppExec();
  ASSERT_TRUE(exec);
  // The variable starts at 0, which is neither default, so 5000 has to come from the getter. It is
  // used again for voSleep, where 1000 differs from the 5000 left in it.
  int16_t timeout = 0;
  EXPECT_EQ(exec->get_Timeout(&timeout), S_OK);
  EXPECT_EQ(timeout, 5000);
  for (auto get : {&IvoAppExec::get_AppName, &IvoAppExec::get_CmdLine, &IvoAppExec::get_CurrDir}) {
    BString text;
    EXPECT_EQ((exec.get()->*get)(text.Receive()), S_OK);
    ASSERT_NE(text.get(), nullptr);  // empty, never null
    EXPECT_EQ(text.Utf8(), "");
  }
  // S_FALSE is a success code, so a test with SUCCEEDED could not tell it from S_OK; the exact
  // value is compared.
  EXPECT_EQ(exec->Configure(), S_FALSE);

  ComPtr<IvoSleep> sleep = NewSleep();
  ASSERT_TRUE(sleep);
  EXPECT_EQ(sleep->get_Timeout(&timeout), S_OK);
  EXPECT_EQ(timeout, 1000);
  EXPECT_EQ(sleep->Configure(), S_FALSE);
}

// Callers may keep these numbers and skip the lookup by name, so renumbering a member would break
// them even while its name still resolves. The ids belong to one interface each: Timeout is 5 on
// IvoAppExec but 1 on IvoSleep.
TEST_F(VoExecLibraryTest, DispatchIdsFollowTheInterfaces) {
  struct Member {
    const char16_t* name;
    DISPID id;
  };
  const Member execMembers[] = {{u"AppName", 1}, {u"Execute", 2}, {u"CmdLine", 3},
                                {u"CurrDir", 4}, {u"Timeout", 5}, {u"Configure", 6}};
  const Member sleepMembers[] = {{u"Timeout", 1}, {u"Sleep", 2}, {u"Configure", 3}};
  ComPtr<IvoAppExec> exec = NewAppExec();
  ComPtr<IvoSleep> sleep = NewSleep();
  for (const Member& m : execMembers) {
    // No expected id is 0, so a lookup that left the variable untouched would fail the comparison.
    DISPID id = 0;
    EXPECT_EQ(exec->GetIDsOfNames(&m.name, 1, &id), S_OK);
    EXPECT_EQ(id, m.id) << Utf8FromBstr(m.name);
  }
  for (const Member& m : sleepMembers) {
    DISPID id = 0;
    EXPECT_EQ(sleep->GetIDsOfNames(&m.name, 1, &id), S_OK);
    EXPECT_EQ(id, m.id) << Utf8FromBstr(m.name);
  }

  // A late-bound put and get of Timeout reach the object.
  VARIANT arg;
  arg.vt = VT_I2;
  arg.iVal = 250;
  // In a property put the new value is passed as an argument named DISPID_PROPERTYPUT, hence one
  // argument and one named argument in params.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &put, 1, 1};
  // Member 1 is Timeout, as listed in sleepMembers.
  EXPECT_EQ(sleep->Invoke(1, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
  DISPPARAMS none{};
  VARIANT value;
  EXPECT_EQ(sleep->Invoke(1, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
  // iVal is the part of the VARIANT that belongs to VT_I2, so the type is checked before the value
  // is read.
  EXPECT_EQ(value.vt, VT_I2);
  EXPECT_EQ(value.iVal, 250);
}

}  // namespace
}  // namespace kestrum::test
