// Vcomndlg as a component library, without a display: its classes and
// their identities, defaults and dispatch ids, and what a login reads from
// its profile file when no dialog can be shown.
#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "platform/registry_store.h"
#include "support/test_files.h"
#include "vcomndlg_test.h"

namespace kestrum::test {
namespace {

using VcomndlgLibraryTest = VcomndlgTest;

// Follows each class the way a client does: the ProgID leads to the CLSID, the CLSID creates an
// object that has the class's own interface, and that object refuses the interface of a neighbour
// in the table. At the end one class's entries are read straight from the store.
TEST_F(VcomndlgLibraryTest, EveryClassIsRegisteredUnderItsProgIDsAndCreatableById) {
  struct Class {
    const char16_t* progId;
    CLSID clsid;
    IID iid;
    IID foreign;
  };
  const Class classes[] = {
      {u"Vcomndlg.voFileDialog.1", CLSID_voFileDialog, IID_IvoFileDialog, IID_IvoLogin},
      {u"Vcomndlg.voLogin.1", CLSID_voLogin, IID_IvoLogin, IID_IvoWait},
      {u"Vcomndlg.voWait.1", CLSID_voWait, IID_IvoWait, IID_IvoFileDialog},
  };
  for (const Class& c : classes) {
    SCOPED_TRACE(Utf8FromBstr(c.progId));
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(c.progId, &clsid), S_OK) << TakeErrorText();
    EXPECT_EQ(clsid, c.clsid);
    ComPtr<IDispatch> object;
    // Any of the three interfaces can be received in an IDispatch pointer because each of them
    // derives from it.
    ASSERT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, c.iid, object.ReceiveVoid()), S_OK)
        << TakeErrorText();
    void* other = nullptr;
    EXPECT_EQ(object->QueryInterface(c.foreign, &other), E_NOINTERFACE);
  }
  auto store = RegistryStore::Open(registry_.path());
  ASSERT_TRUE(store.ok());
  // COM keeps the class's readable name on the CLSID key itself and the type library's id on its
  // TypeLib subkey.
  const std::string key = "CLSID\\{750707E9-739E-11D3-9F50-204C4F4F5020}";
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key, ""), "voFileDialog Class");
  EXPECT_EQ(**(*store)->GetValue(HKEY_CLASSES_ROOT, key + "\\TypeLib", ""),
            "{3EDBD98F-50CF-11D3-9158-0004AC780A2A}");
}

// Clients bound at compile time call by dispatch id and never ask for the name, so a changed
// number would break them without any lookup failing. The table holds every id to its present
// value.
TEST_F(VcomndlgLibraryTest, NewObjectsHoldTheirDefaultsAndDispatchIds) {
  auto login = NewLogin();
  auto wait = NewWait();
  auto files = NewFileDialog();
  int32_t valid = -1;
  EXPECT_EQ(login->get_Valid(&valid), S_OK);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(Text(login.get(), &IvoLogin::get_Username), "");
  EXPECT_EQ(Text(wait.get(), &IvoWait::get_Message), "");
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_Title), "File");
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_File), "");
  struct Member {
    // A borrowed pointer: login, wait and files above keep the objects alive while the table is
    // used.
    IDispatch* object;
    const char16_t* name;
    DISPID id;
  };
  const Member members[] = {
      {login.get(), u"Username", 1}, {login.get(), u"Password", 2},  {login.get(), u"Database", 3},
      {login.get(), u"Login", 4},    {login.get(), u"Valid", 5},     {wait.get(), u"Show", 1},
      {wait.get(), u"Message", 2},   {wait.get(), u"Hide", 3},       {files.get(), u"Show", 1},
      {files.get(), u"InitialDirectory", 2}, {files.get(), u"Title", 3}, {files.get(), u"File", 4},
      {files.get(), u"Filter", 5},   {files.get(), u"FilePath", 6},  {files.get(), u"FileName", 7},
  };
  for (const Member& m : members) {
    DISPID id = 0;
    EXPECT_EQ(m.object->GetIDsOfNames(&m.name, 1, &id), S_OK);
    EXPECT_EQ(id, m.id) << Utf8FromBstr(m.name);
  }
}

// Without a display the login dialog cannot open: Login still replaces
// user id and database from the profile, answers S_FALSE like a cancel, and
// Valid becomes 0 even when an earlier login had made it 1.
TEST_F(VcomndlgLibraryTest, LoginReadsItsProfileAndACancelIsNeverValid) {
  // One byte more than the 29 a field keeps. Byte 29 is the first half of the last é, so the cut
  // drops that character whole and leaves 14 of them, the 28 bytes expected below.
  std::string e15;
  for (int i = 0; i < 15; ++i) e15 += "é";  // 30 bytes
  struct Case {
    const char* name;
    std::string content;  // none: no file
    std::string user;
    std::string database;
  };
  // Section and key names match in any case, blanks around them and one pair of quotes around a
  // value are dropped, and the blank inside "j o" stays. A section may occur twice: the second
  // [SQLCA] still supplies Database, which the first did not have, while the second UserId is
  // ignored.
  const Case cases[] = {
      {"missing file", "", "", ""},
      {"plain", "[SQLCA]\nDatabase=orders\nUserId=jo\n", "jo", "orders"},
      {"other section only", "[Other]\nDatabase=x\nUserId=y\n", "", ""},
      {"case, blanks, quotes, comments", "; set-up\r\n[sqlca]\r\n  userid = \"j o\" \r\nDATABASE='db'\r\n", "j o",
       "db"},
      {"first occurrence wins", "[SQLCA]\nUserId=first\nUserId=second\n[SQLCA]\nDatabase=d\n", "first", "d"},
      {"cut at 29 bytes", "[SQLCA]\nUserId=" + std::string(40, 'u') + "\nDatabase=" + e15 + "\n",
       std::string(29, 'u'), e15.substr(0, 28)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto login = NewLogin();
    std::string path = dir_.File("profile.ini");
    if (c.content.empty()) {
      // This name is never written, so Login meets a file that does not exist; profile.ini may be
      // there from another case.
      path = dir_.File("missing.ini");
    } else {
      WriteFile(path, c.content);
    }
    // Values set beforehand show what Login touches: "before" has to go even when the profile is
    // missing or has no matching section, "secret" has to stay, and Valid has to fall from 1 to 0.
    PutText(login.get(), &IvoLogin::put_Username, "before");
    PutText(login.get(), &IvoLogin::put_Password, "secret");
    ASSERT_EQ(login->put_Valid(1), S_OK);
    EXPECT_EQ(login->Login(path.data()), S_FALSE);
    EXPECT_EQ(Text(login.get(), &IvoLogin::get_Username), c.user);
    EXPECT_EQ(Text(login.get(), &IvoLogin::get_Database), c.database);
    EXPECT_EQ(Text(login.get(), &IvoLogin::get_Password), "secret");
    int32_t valid = -1;
    EXPECT_EQ(login->get_Valid(&valid), S_OK);
    EXPECT_EQ(valid, 0);
  }
}

// The two classes report a missing display differently: the wait window's Show answers S_FALSE,
// while the file dialog's answers S_OK and leaves its three results empty, just as after a cancel.
TEST_F(VcomndlgLibraryTest, WithoutADisplayTheWaitWindowAndFileDialogAnswerEmpty) {
  auto wait = NewWait();
  EXPECT_EQ(wait->Hide(), S_OK);  // no Show before: nothing to do
  EXPECT_EQ(wait->Show(), S_FALSE);
  // Hide must also cope with a Show that produced no window.
  EXPECT_EQ(wait->Hide(), S_OK);
  auto files = NewFileDialog();
  EXPECT_EQ(files->Show(1), S_OK);
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_File), "");
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_FilePath), "");
  EXPECT_EQ(Text(files.get(), &IvoFileDialog::get_FileName), "");
}

}  // namespace
}  // namespace kestrum::test
