#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/binding/job_db_link_model.h"
#include "console/ui/data_link_dialog.h"
#include "console/ui/db_link_pages.h"
#include "engine/job/job.h"
#include "expect_modal.h"
#include "gui_session.h"
#include "platform/text_field.h"
#include "support/scoped_env.h"
#include "support/services.h"
#include "support/test_databases.h"

namespace kestrum::console {
namespace {

using test::ExpectFile;

// A message box whose main text must be `text`; answered with OK.
class ExpectMessage final : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  explicit ExpectMessage(std::string text, std::string* detail = nullptr) : text_(std::move(text)), detail_(detail) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage().utf8_string(), text_);
    if (detail_ != nullptr) *detail_ = dialog->GetExtendedMessage().utf8_string();
    return wxID_OK;
  }

 private:
  std::string text_;
  std::string* detail_;
};

// The ODBC chooser: picks `name` from the names it offers.
class ExpectSourceChoice final : public wxExpectModalBase<wxSingleChoiceDialog, ExpectSourceChoice> {
 public:
  explicit ExpectSourceChoice(std::string name) : name_(std::move(name)) {}

 protected:
  int OnInvoked(wxSingleChoiceDialog* dialog) const override {
    wxListBox* list = nullptr;
    for (wxWindow* child : dialog->GetChildren())
      if (list == nullptr) list = dynamic_cast<wxListBox*>(child);
    if (list == nullptr) {
      ADD_FAILURE() << "the chooser has no list";
      return wxID_CANCEL;
    }
    const int index = list->FindString(wxString::FromUTF8(name_), true);
    EXPECT_NE(index, wxNOT_FOUND) << name_ << " is not offered";
    if (index == wxNOT_FOUND) return wxID_CANCEL;
    dialog->SetSelection(index);
    return wxID_OK;
  }

 private:
  std::string name_;
};

const char kReplColumns[] = "VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP";

// The tables every database of these tests has: three replicable ones, one
// without the replication columns and one with only one of them.
void MakeTables(const std::function<void(const std::string&)>& execute) {
  execute(std::string("CREATE TABLE ALPHA (A INTEGER, ") + kReplColumns + ")");
  execute(std::string("CREATE TABLE BETA (B INTEGER, ") + kReplColumns + ")");
  execute(std::string("CREATE TABLE GAMMA (C INTEGER, ") + kReplColumns + ")");
  execute("CREATE TABLE NOTES (N INTEGER)");
  execute("CREATE TABLE HALF (H INTEGER, VOREPL_ID INTEGER)");
  execute("INSERT INTO ALPHA VALUES (1, NULL, '2024-01-02 03:04:05')");
}

// A database file of type 1 with the tables, at `path`.
void MakeDatabaseFile(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  MakeTables([&](const std::string& sql) { EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; });
  sqlite3_close(db);
}

// The two pages in a sheet of their own over a working copy of a job.
class DbPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::StartGui());
    std::string why;
    db_ = test::TestDatabase::Create(test::DbKind::kSqlite, &why);
    ASSERT_TRUE(db_) << why;
    MakeTables([this](const std::string& sql) { db_->Execute(sql); });
    original_.GetIdentity().SetId(1001);
    Set(original_.GetSettings().address, db_->dsn());
    Set(original_.GetSettings().databaseId, "02");
    original_.CreateTableList();
    copy_.GetIdentity().SetId(1001);
    ASSERT_TRUE(copy_.CopyFrom(original_).ok());
    model_ = std::make_unique<JobDbLinkModel>(copy_);
    Open();
  }

  void TearDown() override { Close(); }

  template <size_t N>
  static void Set(char (&field)[N], const std::string& text) {
    CopyToField(field, N, text);
  }

  void Open() {
    sheet_ = new PropertySheetDialog(nullptr, "User Job Properties");
    login_ = new DBLinkPropPage(sheet_->Book(), *model_);
    tables_ = new DBLinkPropPage2(sheet_->Book(), *model_);
    sheet_->AddPage(login_);
    sheet_->AddPage(tables_);
    sheet_->FinishLayout();
    sheet_->Show();
    test::Pump(20);
  }

  void Close() {
    if (sheet_ != nullptr) sheet_->Destroy();
    sheet_ = nullptr;
    test::Pump(20);
  }

  // Switches tabs as a click on the tab would, with the page events.
  void ShowPage(int index) {
    sheet_->Book()->SetSelection(index);
    test::Pump(20);
  }

  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (unsigned r = 0; r < tables_->List()->GetCount(); ++r)
      rows.push_back((tables_->List()->IsChecked(r) ? "+" : "-") + tables_->List()->GetString(r).utf8_string());
    return rows;
  }

  // The copy's table list as "+NAME" (selected) and "-NAME".
  std::vector<std::string> CopyTables() const {
    std::vector<std::string> out;
    for (const TableEntry& t : model_->Tables()) out.push_back((t.selected ? "+" : "-") + t.name);
    return out;
  }

  void Read() {
    tables_->ReadFromDb();
    test::Pump(20);
  }

  std::unique_ptr<test::TestDatabase> db_;
  CJob original_;
  CJob copy_;
  std::unique_ptr<JobDbLinkModel> model_;
  PropertySheetDialog* sheet_ = nullptr;
  DBLinkPropPage* login_ = nullptr;
  DBLinkPropPage2* tables_ = nullptr;
};

TEST_F(DbPagesTest, PagesShowTheJobsLogin) {
  EXPECT_EQ(sheet_->Book()->GetPageText(0), "DB Login");
  EXPECT_EQ(sheet_->Book()->GetPageText(1), "DB Tables");
  ASSERT_EQ(login_->TypeList()->GetCount(), 3u);
  EXPECT_EQ(login_->TypeList()->GetString(0), "ODBC");
  EXPECT_EQ(login_->TypeList()->GetString(1), "MS Access'97 Direct");
  EXPECT_EQ(login_->TypeList()->GetString(2), "OLE DB");
  EXPECT_EQ(login_->TypeList()->GetSelection(), 0);
  EXPECT_EQ(login_->DataSource()->GetValue().utf8_string(), db_->dsn());
  EXPECT_EQ(login_->DatabaseId()->GetValue(), "02");
  EXPECT_TRUE(login_->Password()->HasFlag(wxTE_PASSWORD));
  EXPECT_TRUE(login_->UserName()->IsEnabled());
  EXPECT_TRUE(tables_->List()->IsEmpty());
}

// "Test" uses what the user typed, saved into the copy first; a failure
// says why below the message.
TEST_F(DbPagesTest, TestConnectsWithWhatWasTyped) {
  {
    wxTEST_DIALOG(login_->Test(), ExpectMessage("Connected successfully"));
  }
  login_->DataSource()->ChangeValue("NoSuchSource");
  std::string detail;
  {
    wxTEST_DIALOG(login_->Test(), ExpectMessage("Unable to connect. Check username, password, datasource", &detail));
  }
  EXPECT_NE(detail.find("NoSuchSource"), std::string::npos) << detail;
  EXPECT_EQ(FieldText(copy_.GetSettings().address, 255), "NoSuchSource");
  EXPECT_EQ(FieldText(original_.GetSettings().address, 255), db_->dsn()) << "only the copy changes";
}

// "Read From DB" lists the replicable tables, ticked; ticks survive Up and
// Down; OK writes order and ticks into the copy.
TEST_F(DbPagesTest, ReadTickMoveAndSave) {
  ShowPage(1);
  Read();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"+ALPHA", "+BETA", "+GAMMA"}));
  tables_->List()->Check(1, false);  // BETA
  tables_->List()->SetSelection(2);
  tables_->MoveUp();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"+ALPHA", "+GAMMA", "-BETA"}));
  EXPECT_EQ(tables_->List()->GetSelection(), 1);
  tables_->List()->Check(0, false);  // ALPHA
  tables_->List()->SetSelection(0);
  tables_->MoveDown();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"+GAMMA", "-ALPHA", "-BETA"}));
  // At the ends and without a selection nothing moves.
  tables_->List()->SetSelection(2);
  tables_->MoveDown();
  tables_->List()->SetSelection(0);
  tables_->MoveUp();
  tables_->List()->SetSelection(wxNOT_FOUND);
  tables_->MoveUp();
  tables_->MoveDown();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"+GAMMA", "-ALPHA", "-BETA"}));

  ASSERT_TRUE(sheet_->CommitPages());
  EXPECT_EQ(CopyTables(), (std::vector<std::string>{"+GAMMA", "-ALPHA", "-BETA"}));
  EXPECT_EQ(original_.GetTableList()->GetCount(), 0) << "only the copy changes";

  // Reading again keeps the user's order and ticks for the tables still there.
  db_->Execute(std::string("CREATE TABLE DELTA (D INTEGER, ") + kReplColumns + ")");
  Read();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"+GAMMA", "-ALPHA", "-BETA", "+DELTA"}));
}

// A failed read shows the link's error and leaves the list as it was.
TEST_F(DbPagesTest, AFailedReadShowsWhyAndKeepsTheList) {
  ShowPage(1);
  Read();
  ASSERT_EQ(Rows().size(), 3u);
  ShowPage(0);
  login_->DataSource()->ChangeValue("NoSuchSource");
  ShowPage(1);
  std::string detail;
  {
    wxTEST_DIALOG(Read(), ExpectMessage("Unable to connect. Check username, password, datasource", &detail));
  }
  EXPECT_NE(detail.find("NoSuchSource"), std::string::npos) << detail;
  EXPECT_EQ(Rows(), (std::vector<std::string>{"+ALPHA", "+BETA", "+GAMMA"}));
}

// A type change makes the list anew on the copy: the old database's tables
// are neither shown nor saved back, and the original keeps its list.
TEST_F(DbPagesTest, ATypeChangeEmptiesTheList) {
  ShowPage(1);
  Read();
  ASSERT_EQ(Rows().size(), 3u);
  ASSERT_TRUE(sheet_->CommitPages());
  ASSERT_TRUE(original_.CopyFrom(copy_).ok());  // as OK would copy back
  ShowPage(0);
  login_->TypeList()->SetSelection(1);
  ShowPage(1);
  EXPECT_TRUE(tables_->List()->IsEmpty());
  EXPECT_EQ(copy_.GetSettings().databaseType, 1);
  EXPECT_TRUE(CopyTables().empty());
  EXPECT_EQ(original_.GetTableList()->GetCount(), 3) << "Cancel leaves the job as it was";

  // Also when OK is pressed on the login page right after the change: the
  // tables page must not write the old list into the new one.
  Close();
  ASSERT_TRUE(copy_.CopyFrom(original_).ok());
  Open();
  ASSERT_EQ(tables_->List()->GetCount(), 3u);
  login_->TypeList()->SetSelection(1);
  ASSERT_TRUE(sheet_->CommitPages());
  EXPECT_EQ(copy_.GetSettings().databaseType, 1);
  EXPECT_TRUE(CopyTables().empty());
}

// "..." chooses the data source the type's way: a data source of unixODBC,
// or a database file of type 1, whose tables are then read.
TEST_F(DbPagesTest, ChooserFillsTheDataSource) {
  login_->DataSource()->ChangeValue("");
  {
    wxTEST_DIALOG(login_->Choose(), ExpectSourceChoice(db_->dsn()));
  }
  EXPECT_EQ(login_->DataSource()->GetValue().utf8_string(), db_->dsn());

  const std::string file = test::GuiHome() + "/type1.db";
  MakeDatabaseFile(file);
  login_->TypeList()->SetSelection(1);
  {
    wxTEST_DIALOG(login_->Choose(), ExpectFile(file));
  }
  EXPECT_EQ(login_->DataSource()->GetValue().utf8_string(), file);
  {
    wxTEST_DIALOG(login_->Test(), ExpectMessage("Connected successfully"));
  }
  ShowPage(1);
  Read();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"+ALPHA", "+BETA", "+GAMMA"}));
}

// Values that do not fit are refused on OK, keeping the page and the copy
// as they were; the type list shows no entry for a type it does not hold and
// keeps that type.
TEST_F(DbPagesTest, BadValuesAreRefusedAndUnknownTypesKept) {
  struct Case {
    wxTextCtrl* (DBLinkPropPage::*control)() const;
    std::string value;
    std::string message;
  };
  const std::string e3 = "\xE2\x82\xAC";
  const Case checks[] = {
      {&DBLinkPropPage::DatabaseId, "7", "Database ID must be two digit number."},
      {&DBLinkPropPage::DatabaseId, "ab", "Database ID must be two digit number."},
      // Longer than the field: kept whole in the edit (a chooser's path is
      // never cut) and refused.
      {&DBLinkPropPage::DataSource, "/srv/" + std::string(300, 'd') + ".db",
       "Please enter a datasource name of at most 254 bytes (letters outside ASCII take 2 to 4)."},
      // 28 characters, 84 bytes.
      {&DBLinkPropPage::Password, [&] { std::string s; for (int i = 0; i < 28; ++i) s += e3; return s; }(),
       "Please enter a password of at most 29 bytes (letters outside ASCII take 2 to 4)."},
  };
  for (const Case& c : checks) {
    (login_->*c.control)()->ChangeValue(wxString::FromUTF8(c.value));
    EXPECT_EQ((login_->*c.control)()->GetValue().utf8_string(), c.value);
    bool committed = true;
    {
      wxTEST_DIALOG(committed = sheet_->CommitPages(), ExpectMessage(c.message));
    }
    EXPECT_FALSE(committed) << c.value;
    EXPECT_EQ(FieldText(copy_.GetSettings().databaseId, 3), "02");
    EXPECT_EQ(FieldText(copy_.GetSettings().password, 30), "");
    EXPECT_EQ(FieldText(copy_.GetSettings().address, 255), db_->dsn());
    (login_->*c.control)()->ChangeValue(c.control == &DBLinkPropPage::DatabaseId ? wxString("02")
                                        : c.control == &DBLinkPropPage::DataSource ? wxString::FromUTF8(db_->dsn())
                                                                                   : wxString());
  }

  Close();
  copy_.GetSettings().databaseType = 7;
  Open();
  EXPECT_EQ(login_->TypeList()->GetSelection(), wxNOT_FOUND);
  ASSERT_TRUE(sheet_->CommitPages());
  EXPECT_EQ(copy_.GetSettings().databaseType, 7);

  Close();
  copy_.GetSettings().databaseType = 2;
  Open();
  EXPECT_EQ(login_->TypeList()->GetSelection(), 2);
  EXPECT_FALSE(login_->UserName()->IsEnabled());
  login_->TypeList()->SetSelection(0);
  wxCommandEvent chose(wxEVT_CHOICE, DBLinkPropPage::kTypeControl);
  chose.SetEventObject(login_->TypeList());
  login_->TypeList()->ProcessWindowEvent(chose);
  EXPECT_TRUE(login_->UserName()->IsEnabled());
}

// What the pages saved is what the job replicates with.
TEST_F(DbPagesTest, TheSavedLinkExports) {
  login_->DatabaseId()->ChangeValue("05");
  login_->Master()->SetValue(true);
  ShowPage(1);
  Read();
  tables_->List()->Check(2, false);  // GAMMA stays out
  ASSERT_TRUE(sheet_->CommitPages());
  EXPECT_EQ(FieldText(copy_.GetSettings().databaseId, 3), "05");
  EXPECT_EQ(copy_.GetSettings().master, 1);

  Set(copy_.GetSettings().idIndexPath, test::GuiHome() + "/index.st");
  const std::string path = test::GuiHome() + "/out.dat";
  ASSERT_EQ(copy_.ExportChanges(path), 0);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("ALPHA"), std::string::npos);
  EXPECT_EQ(bytes.find("GAMMA"), std::string::npos);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM ALPHA WHERE VOREPL_ID IS NULL"), "0") << "the row got its id";
}

// With no data source defined, "..." says so instead of offering an empty
// list. (unixODBC reads its files once per process: this test runs in a
// process of its own under ctest.)
TEST(DbPagesAlone, NoOdbcDataSourceIsSaid) {
  ASSERT_TRUE(test::StartGui());
  const std::string dir = test::GuiHome() + "/no-odbc";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/odbc.ini").close();
  std::ofstream(dir + "/odbcinst.ini").close();
  test::ScopedEnv sys("ODBCSYSINI", dir);
  test::ScopedEnv user("ODBCINI", dir + "/odbc.ini");
  CJob job;
  JobDbLinkModel model(job);
  PropertySheetDialog sheet(nullptr, "User Job Properties");
  auto* login = new DBLinkPropPage(sheet.Book(), model);
  sheet.AddPage(login);
  sheet.FinishLayout();
  login->DataSource()->ChangeValue("Kept");
  {
    wxTEST_DIALOG(login->Choose(), ExpectMessage("No ODBC data source is defined."));
  }
  EXPECT_EQ(login->DataSource()->GetValue(), "Kept");
}

// The data-link dialog, driven inside the "..." of the login page: checks
// what it shows, runs "Test Connection" and answers OK through its own
// check.
class ExpectDataLink final : public wxExpectModalBase<DataLinkDialog, ExpectDataLink> {
 public:
  explicit ExpectDataLink(std::function<void(DataLinkDialog*)> drive) : drive_(std::move(drive)) {}

 protected:
  int OnInvoked(DataLinkDialog* dialog) const override {
    drive_(dialog);
    return dialog->Commit() ? wxID_OK : wxID_CANCEL;
  }

 private:
  std::function<void(DataLinkDialog*)> drive_;
};

// Database type 2 on the PostgreSQL server the tests start.
class DataLinkPagesTest : public DbPagesTest {
 protected:
  void SetUp() override {
    std::string port;
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port);
    DbPagesTest::SetUp();
    if (HasFatalFailure()) return;
    std::string why;
    pg_ = test::TestDatabase::Create(test::DbKind::kPostgres, &why);
    ASSERT_TRUE(pg_) << why;
    MakeTables([this](const std::string& sql) { pg_->Execute(sql); });
    Close();
    copy_.GetSettings().databaseType = 2;
    copy_.CreateTableList();
    // A text as an older document may hold it: the password inside.
    Set(copy_.GetSettings().address, test::OleDbInitStringOf(*pg_) + ";Password=pw1");
    Open();
  }

  std::unique_ptr<test::TestDatabase> pg_;
};

// The password of the text goes to the masked field and never back into
// the stored text; the dialog's test connects; the tables are read.
TEST_F(DataLinkPagesTest, TheDataLinkSplitsThePasswordOffAndTheTablesAreRead) {
  EXPECT_EQ(login_->TypeList()->GetSelection(), 2);
  EXPECT_FALSE(login_->UserName()->IsEnabled());
  {
    wxTEST_DIALOG(login_->Choose(), ExpectDataLink([](DataLinkDialog* dialog) {
                    EXPECT_EQ(dialog->Provider()->GetValue(), "PostgreSQL");
                    EXPECT_EQ(dialog->Server()->GetValue(), "127.0.0.1");
                    EXPECT_FALSE(dialog->Database()->GetValue().empty());
                    EXPECT_EQ(dialog->PasswordText()->GetValue(), "pw1");
                    EXPECT_TRUE(dialog->PasswordText()->HasFlag(wxTE_PASSWORD));
                    dialog->TestConnection();
                  }),
                  ExpectMessage("Test connection succeeded."));
  }
  const std::string text = login_->DataSource()->GetValue().utf8_string();
  EXPECT_EQ(text.find("pw1"), std::string::npos) << text;
  EXPECT_EQ(text.find("assword"), std::string::npos) << text;
  EXPECT_EQ(login_->Password()->GetValue(), "pw1");

  ShowPage(1);
  Read();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"+ALPHA", "+BETA", "+GAMMA"}));
  ASSERT_TRUE(sheet_->CommitPages());
  EXPECT_EQ(FieldText(copy_.GetSettings().address, 255), text);
  EXPECT_EQ(FieldText(copy_.GetSettings().password, 30), "pw1");
  EXPECT_EQ(copy_.GetSettings().databaseType, 2);
}

// A data source that cannot be reached says why in the dialog and on the
// pages; a port outside its range is refused before anything is tried.
TEST_F(DataLinkPagesTest, UnreachableDataSourcesAndBadPortsAreReported) {
  std::string detail;
  {
    wxTEST_DIALOG(login_->Choose(), ExpectDataLink([](DataLinkDialog* dialog) {
                    dialog->Port()->Text()->ChangeValue("1");
                    dialog->TestConnection();
                  }),
                  ExpectMessage("Test connection failed.", &detail));
  }
  EXPECT_FALSE(detail.empty());
  EXPECT_EQ(detail.find("pw1"), std::string::npos) << detail;
  {
    wxTEST_DIALOG(login_->Test(), ExpectMessage("Unable to connect. Check username, password, datasource", &detail));
  }
  EXPECT_EQ(detail.find("pw1"), std::string::npos) << detail;

  const std::string before = login_->DataSource()->GetValue().utf8_string();
  bool committed = true;
  DataLinkDialog dialog(sheet_, *model_, model_->Login());
  dialog.Port()->Text()->ChangeValue("70000");
  {
    wxTEST_DIALOG(committed = dialog.Commit(), ExpectMessage("Please enter an integer between 1 and 65535."));
  }
  EXPECT_FALSE(committed);
  EXPECT_EQ(login_->DataSource()->GetValue().utf8_string(), before);
}

}  // namespace
}  // namespace kestrum::console
