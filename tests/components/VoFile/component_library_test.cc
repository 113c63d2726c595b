// VoFile as a component library: its classes registered and created by
// identifier, their defaults, identities and dispatch ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/class_registration.h"
#include "platform/com/com_runtime.h"
#include "platform/com/variant.h"
#include "platform/registry_store.h"
#include "vofile_test.h"

namespace kestrum::test {
namespace {

using VoFileLibraryTest = VoFileTest;

TEST(VoFileRegistration, WritesBothClassesAndTheTypeLibrary) {
  ScopedRegistry registry;
  ASSERT_EQ(CoInitialize(), S_OK);
  std::string why;
  ASSERT_EQ(CallRegistrationEntry(kVoFilePath, false, &why), S_OK) << why << TakeErrorText();
  auto store = RegistryStore::Open(registry.path());
  ASSERT_TRUE(store.ok());
  struct Class {
    const char* name;
    const char* clsid;
  };
  for (const Class& c : {Class{"voShellFile", "{15481377-6E9F-11D3-9F48-204C4F4F5020}"},
                         Class{"voNetFile", "{9B2E6780-6D03-11D3-916F-0004AC780A2A}"}}) {
    std::string key = std::string("CLSID\\") + c.clsid;
    std::string progid = std::string("VoFile.") + c.name;
    EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key, ""), std::string(c.name) + " Class");
    EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key + "\\ProgID", ""), progid + ".1");
    EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key + "\\VersionIndependentProgID", ""),
              progid);
    EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key + "\\TypeLib", ""),
              "{A11F8A66-6E91-11D3-9F48-204C4F4F5020}");
    EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, progid + "\\CurVer", ""), progid + ".1");
    CLSID clsid;
    std::u16string wide = Utf16FromUtf8(progid + ".1");
    ASSERT_EQ(CLSIDFromProgID(wide.c_str(), &clsid), S_OK);
    EXPECT_EQ(clsid, *ParseGuid(c.clsid));
  }
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT,
                                 "TypeLib\\{A11F8A66-6E91-11D3-9F48-204C4F4F5020}\\1.0", ""),
            "VoFile 1.0 Type Library");
  EXPECT_EQ(CallRegistrationEntry(kVoFilePath, true, &why), S_OK);
  EXPECT_FALSE(*(*store)->KeyExists(HKEY_CLASSES_ROOT, "VoFile.voNetFile.1"));
  CoUninitialize();
}

TEST_F(VoFileLibraryTest, ShellFileStartsWithItsDefaults) {
  ComPtr<IvoShellFile> shell = NewShellFile();
  ASSERT_TRUE(shell);
  int16_t function = 0;
  int32_t show = -1, files_only = -1, create = -1;
  EXPECT_EQ(shell->get_Function(&function), S_OK);
  EXPECT_EQ(shell->get_ShowDialog(&show), S_OK);
  EXPECT_EQ(shell->get_FilesOnly(&files_only), S_OK);
  EXPECT_EQ(shell->get_CreateDestDirectories(&create), S_OK);
  EXPECT_EQ(function, 1);
  EXPECT_EQ(show, 0);
  EXPECT_EQ(files_only, 0);
  EXPECT_EQ(create, 1);
  EXPECT_EQ(GetText(shell.get(), &IvoShellFile::get_From), "");
  EXPECT_EQ(GetText(shell.get(), &IvoShellFile::get_To), "");
  EXPECT_EQ(shell->put_Function(-2), S_OK);
  EXPECT_EQ(shell->get_Function(&function), S_OK);
  EXPECT_EQ(function, -2);
  // The settings dialog is not there yet: nothing is changed.
  EXPECT_EQ(shell->Configure(), S_FALSE);
  EXPECT_EQ(shell->get_CreateDestDirectories(&create), S_OK);
  EXPECT_EQ(create, 1);

  ComPtr<IvoNetFile> net = NewNetFile();
  ASSERT_TRUE(net);
  EXPECT_EQ(GetText(net.get(), &IvoNetFile::get_Username), "");
  EXPECT_EQ(GetText(net.get(), &IvoNetFile::get_Password), "");
}

TEST_F(VoFileLibraryTest, IdentitiesAndErrorInfoSupport) {
  ComPtr<IvoShellFile> shell = NewShellFile();
  ComPtr<IvoNetFile> net = NewNetFile();
  void* other = nullptr;
  EXPECT_EQ(shell->QueryInterface(IID_IvoNetFile, &other), E_NOINTERFACE);
  EXPECT_EQ(net->QueryInterface(IID_IvoShellFile, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(shell->QueryInterface(IID_ISupportErrorInfo, support.ReceiveVoid()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IvoShellFile), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IvoNetFile), S_FALSE);
  ComPtr<IUnknown> a, b;
  ASSERT_EQ(support->QueryInterface(IID_IUnknown, a.ReceiveVoid()), S_OK);
  ASSERT_EQ(shell->QueryInterface(IID_IUnknown, b.ReceiveVoid()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  ASSERT_EQ(net->QueryInterface(IID_ISupportErrorInfo, support.ReceiveVoid()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IvoNetFile), S_OK);
}

struct Member {
  const char16_t* name;
  DISPID id;
};

void ExpectIds(IDispatch* object, const std::vector<Member>& members) {
  for (const Member& m : members) {
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(&m.name, 1, &id), S_OK) << Utf8FromBstr(m.name);
    EXPECT_EQ(id, m.id) << Utf8FromBstr(m.name);
  }
}

TEST_F(VoFileLibraryTest, DispatchIdsFollowTheInterfaces) {
  ComPtr<IvoShellFile> shell = NewShellFile();
  ExpectIds(shell.get(), {{u"Execute", 1},
                          {u"Function", 2},
                          {u"From", 3},
                          {u"To", 4},
                          {u"ShowDialog", 5},
                          {u"FilesOnly", 6},
                          {u"CreateDestDirectories", 7},
                          {u"Configure", 8}});
  ComPtr<IvoNetFile> net = NewNetFile();
  ExpectIds(net.get(), {{u"MapDrive", 1}, {u"Username", 2}, {u"Password", 3}, {u"UnmapDrive", 4}});

  // A late-bound put of Function and a failing Execute, whose reason
  // arrives in the exception information.
  VARIANT value;
  value.vt = VT_I2;
  value.iVal = 3;
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &put, 1, 1};
  EXPECT_EQ(shell->Invoke(2, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
  int16_t function = 0;
  EXPECT_EQ(shell->get_Function(&function), S_OK);
  EXPECT_EQ(function, 3);
  EXPECT_EQ(PutText(shell.get(), &IvoShellFile::put_From, "/nonexistent-kestrum/x"), S_OK);
  DISPPARAMS none;
  EXCEPINFO info;
  EXPECT_EQ(shell->Invoke(1, DISPATCH_METHOD, &none, nullptr, &info, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, E_FAIL);
  EXPECT_NE(Utf8FromBstr(info.bstrDescription).find("/nonexistent-kestrum/x"), std::string::npos)
      << Utf8FromBstr(info.bstrDescription);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
}

}  // namespace
}  // namespace kestrum::test
