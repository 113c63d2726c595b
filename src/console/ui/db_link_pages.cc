/*
 * Lets the user edit a job's database login on one page and its list of tables on another, both
 * working on the same DbLinkModel. Each page copies the model into its controls when shown and
 * writes them back when left, driven by page-change events of the book that holds them. The order
 * matters between the two: a saved login can replace the table list, so the tables page has the
 * login saved before it loads. It also compares a version number before saving, so that rows from
 * an older list do not overwrite a newer one.
 */
#include "console/ui/db_link_pages.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <memory>

#include "console/logic/db_login_check.h"
#include "console/ui/data_link_dialog.h"

namespace kestrum::console {

namespace {

constexpr char kUnableToConnect[] = "Unable to connect. Check username, password, datasource";

// A message box with `text`, and `detail` (the reason) below it when given.
void ShowMessage(wxWindow* parent, const wxString& text, const std::string& detail, long icon) {
  wxMessageDialog box(parent, text, "Kestrum", wxOK | icon);
  if (!detail.empty()) box.SetExtendedMessage(wxString::FromUTF8(detail));
  box.ShowModal();
}

// A text that wraps within the page.
wxStaticText* Note(wxWindow* parent, const char* text, int width) {
  auto* note = new wxStaticText(parent, wxID_ANY, text);
  note->Wrap(width);
  return note;
}

// The page shown in `book` at `index`, or null.
wxWindow* PageAt(wxWindow* book, int index) {
  auto* control = dynamic_cast<wxBookCtrlBase*>(book);
  // The book reports -1 when there is no page, for example no earlier one. The negative test must
  // come before the cast, since -1 as size_t would be a huge number.
  if (control == nullptr || index < 0 || static_cast<size_t>(index) >= control->GetPageCount()) return nullptr;
  return control->GetPage(index);
}

}  // namespace

DBLinkPropPage::DBLinkPropPage(wxWindow* parent, DbLinkModel& model)
    : PropertyPage(parent, "DB Login"), model_(model) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Database");
  wxWindow* in = box->GetStaticBox();
  type_ = new wxChoice(in, kTypeControl);
  // The names are appended in type order, so an entry's index is the type number; loading, saving
  // and Choose() rely on that.
  for (const char* name : kDatabaseTypeNames) type_->Append(name);
  dataSource_ = new wxTextCtrl(in, kDataSourceControl, "", wxDefaultPosition, wxSize(300, -1));
  test_ = new wxButton(in, kTestControl, "Test");
  choose_ = new wxButton(in, kChooseControl, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  userName_ = new wxTextCtrl(in, kUserNameControl, "", wxDefaultPosition, wxSize(180, -1));
  password_ = new wxTextCtrl(in, kPasswordControl, "", wxDefaultPosition, wxSize(180, -1), wxTE_PASSWORD);
  databaseId_ = new wxTextCtrl(in, kDatabaseIdControl, "", wxDefaultPosition, wxSize(50, -1));
  databaseId_->SetMaxLength(2);
  // The texts get no length limit: the toolkit would cut a longer text set
  // or pasted into them without a word, and a cut path or password names
  // something else. OK refuses what does not fit.
  master_ = new wxCheckBox(in, kMasterControl, "This is Master database");

  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  auto label = [&](const char* text) {
    grid->Add(new wxStaticText(in, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
  };
  label("Database Type :");
  grid->Add(type_, 0);
  label("Datasource Name :");
  auto* sourceRow = new wxBoxSizer(wxHORIZONTAL);
  sourceRow->Add(dataSource_, 1, wxALIGN_CENTER_VERTICAL);
  sourceRow->Add(choose_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  sourceRow->Add(test_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  grid->Add(sourceRow, 1, wxEXPAND);
  grid->AddSpacer(0);
  grid->Add(new wxStaticText(in, wxID_ANY, "(ODBC, ADO source name or path to database file)"), 0);
  label("Username :");
  grid->Add(userName_, 0);
  label("Password :");
  grid->Add(password_, 0);
  label("Database ID :");
  grid->Add(databaseId_, 0);
  grid->AddSpacer(0);
  grid->Add(master_, 0);
  box->Add(grid, 0, wxEXPAND | wxALL, 8);
  box->Add(Note(in,
                "Database ID must be two digit number used to guarantee uniqueness of inserted records across "
                "distributed databases . Master database must be only one across all distributed databases",
                440),
           0, wxLEFT | wxRIGHT | wxTOP, 8);
  box->Add(Note(in, "Do not change DatabaseID and Master flag after setup", 440), 0, wxALL, 8);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxEXPAND | wxALL, 10);
  SetSizer(top);

  type_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { EnableUserName(); });
  test_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Test(); });
  choose_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(); });
  // The book sends the page-change event, so the handler is bound there and not on the page
  // itself.
  parent->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &DBLinkPropPage::OnPageChanged, this);
}

DBLinkPropPage::~DBLinkPropPage() {
  // Unbind finds the handler only when given the same event, method and object as Bind.
  GetParent()->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &DBLinkPropPage::OnPageChanged, this);
}

void DBLinkPropPage::OnPageChanged(wxBookCtrlEvent& event) {
  // The other page listens on the same book; without Skip() the first handler to run would keep
  // the event from the other one.
  event.Skip();
  // Leaving passed CheckControls already (the sheet vetoes otherwise).
  if (PageAt(GetParent(), event.GetOldSelection()) == this) SaveControls();
  if (PageAt(GetParent(), event.GetSelection()) == this) LoadControls();
}

void DBLinkPropPage::LoadControls() {
  const DbLogin login = model_.Login();
  // A type the list does not hold shows no entry and is kept on save.
  type_->SetSelection(login.type >= 0 && login.type < kDatabaseTypeCount ? login.type : wxNOT_FOUND);
  // ChangeValue, unlike SetValue, sends no text event, so loading does not look like typing.
  dataSource_->ChangeValue(wxString::FromUTF8(login.dataSource));
  userName_->ChangeValue(wxString::FromUTF8(login.userName));
  password_->ChangeValue(wxString::FromUTF8(login.password));
  databaseId_->ChangeValue(wxString::FromUTF8(login.databaseId));
  master_->SetValue(login.master);
  EnableUserName();
}

void DBLinkPropPage::EnableUserName() {
  // With no entry selected the model's type decides, just as in ControlsLogin(), so the field's
  // state matches the type that would be saved.
  const int type = type_->GetSelection() == wxNOT_FOUND ? model_.Login().type : type_->GetSelection();
  // A data link has its user name edited in DataLinkDialog instead. Disabling keeps the text, and
  // ControlsLogin() still reads it.
  userName_->Enable(type != kDataLinkType);
}

DbLogin DBLinkPropPage::ControlsLogin() const {
  DbLogin login;
  login.type = type_->GetSelection() == wxNOT_FOUND ? model_.Login().type : type_->GetSelection();
  login.dataSource = dataSource_->GetValue().utf8_string();
  login.userName = userName_->GetValue().utf8_string();
  login.password = password_->GetValue().utf8_string();
  login.databaseId = databaseId_->GetValue().utf8_string();
  login.master = master_->GetValue();
  return login;
}

bool DBLinkPropPage::CheckControls(bool report) {
  // The check looks at what the controls show, not at the model, so it can refuse input before
  // anything is saved. With `report` false it answers without a message or a change of focus.
  const DbLoginProblem problem = CheckDbLogin(ControlsLogin());
  if (problem.field == DbLoginField::kNone) return true;
  if (report) {
    ShowWarning(this, wxString::FromUTF8(problem.message));
    // Any field not named here falls to the database ID. The text is selected whole so that typing
    // replaces it.
    wxTextCtrl* text = problem.field == DbLoginField::kDataSource ? dataSource_
                       : problem.field == DbLoginField::kUserName ? userName_
                       : problem.field == DbLoginField::kPassword ? password_
                                                                   : databaseId_;
    text->SetFocus();
    text->SelectAll();
  }
  return false;
}

// Nothing is checked here; callers are expected to have passed CheckControls() first, as Test()
// does.
void DBLinkPropPage::SaveControls() { model_.SetLogin(ControlsLogin()); }

void DBLinkPropPage::Test() {
  // The test uses what the user typed.
  if (!CheckControls(true)) return;
  // TestLink() takes no login and works from the model, so the typed values must be stored first.
  // They stay in the model even when the connection fails.
  SaveControls();
  wxBusyCursor busy;
  const Status linked = model_.TestLink();
  if (linked.ok()) {
    ShowMessage(this, "Connected successfully", "", wxICON_INFORMATION);
  } else {
    ShowMessage(this, kUnableToConnect, linked.message(), wxICON_EXCLAMATION);
  }
}

wxSingleChoiceDialog* DBLinkPropPage::NewSourceChooser(wxWindow* parent, const wxArrayString& names) {
  // The caller owns the dialog; Choose() holds it in a unique_ptr because it is made with new and
  // shown modally.
  auto* chooser = new wxSingleChoiceDialog(parent, "Choose the ODBC data source:", "Select Data Source", names);
  // Room for several names; the list grows with the dialog.
  chooser->SetSize(chooser->FromDIP(wxSize(320, 320)));
  return chooser;
}

void DBLinkPropPage::Choose() {
  // The selection is used as it is, without the fallback to the model's type, so with no entry
  // selected (-1) the default case does nothing.
  switch (type_->GetSelection()) {
    case kOdbcType: {
      Result<std::vector<std::string>> names = model_.OdbcDataSources();
      if (!names.ok()) {
        ShowMessage(this, "The ODBC data sources cannot be listed.", names.status().message(), wxICON_EXCLAMATION);
        return;
      }
      if (names->empty()) {
        ShowMessage(this, "No ODBC data source is defined.", "Add one to odbc.ini (for example with odbcinst).",
                    wxICON_INFORMATION);
        return;
      }
      wxArrayString choices;
      for (const std::string& name : *names) choices.Add(wxString::FromUTF8(name));
      std::unique_ptr<wxSingleChoiceDialog> chooser(NewSourceChooser(this, choices));
      // The match is case-sensitive and on the whole name. A typed name that is not in the list
      // gives wxNOT_FOUND, and the chooser then keeps its own initial selection.
      const int current = choices.Index(dataSource_->GetValue());
      if (current != wxNOT_FOUND) chooser->SetSelection(current);
      // The index, not the text: the text is not updated when a test answers.
      if (chooser->ShowModal() == wxID_OK && chooser->GetSelection() >= 0)
        dataSource_->ChangeValue(choices[chooser->GetSelection()]);
      return;
    }
    case kFileType: {
      wxFileDialog chooser(this, "Open", "", "", wxFileSelectorDefaultWildcardStr, wxFD_OPEN);
      // Cancelling leaves the typed source as it was.
      if (chooser.ShowModal() == wxID_OK) dataSource_->ChangeValue(chooser.GetPath());
      return;
    }
    case kDataLinkType: {
      // The dialog starts from the controls, so edits not yet saved are carried into it. Its
      // results go back to the controls too, and reach the model's login only when this page is
      // saved.
      DataLinkDialog dialog(this, model_, ControlsLogin());
      if (dialog.ShowModal() != wxID_OK) return;
      // The password goes to its masked field, never into the data source.
      dataSource_->ChangeValue(wxString::FromUTF8(dialog.DataSource()));
      password_->ChangeValue(wxString::FromUTF8(dialog.Password()));
      return;
    }
    default:
      return;
  }
}

DBLinkPropPage2::DBLinkPropPage2(wxWindow* parent, DbLinkModel& model)
    : PropertyPage(parent, "DB Tables"), model_(model) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Tables");
  wxWindow* in = box->GetStaticBox();
  list_ = new wxCheckListBox(in, kListControl, wxDefaultPosition, wxSize(300, 200));
  up_ = new wxButton(in, kUpControl, "Up");
  down_ = new wxButton(in, kDownControl, "Down");
  read_ = new wxButton(in, kReadControl, "Read From DB");
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(up_, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(down_, 0, wxEXPAND | wxBOTTOM, 12);
  buttons->Add(read_, 0, wxEXPAND);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(list_, 1, wxEXPAND);
  row->Add(buttons, 0, wxLEFT, 8);
  box->Add(row, 1, wxEXPAND | wxALL, 8);
  box->Add(Note(in, "Replication fields VOREPL_ID and VOREPL_UPD are required for table to make it distributable .",
                440),
           0, wxLEFT | wxRIGHT, 8);
  box->Add(Note(in,
                "Tables will be processed in order they appear in the list . Move dependent tables to the end of "
                "the list and avoid problems with referential integrity .",
                440),
           0, wxALL, 8);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxEXPAND | wxALL, 10);
  SetSizer(top);

  up_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveUp(); });
  down_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveDown(); });
  read_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ReadFromDb(); });
  parent->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &DBLinkPropPage2::OnPageChanged, this);
}

DBLinkPropPage2::~DBLinkPropPage2() {
  GetParent()->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &DBLinkPropPage2::OnPageChanged, this);
}

void DBLinkPropPage2::OnPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  // Leaving is handled before arriving, so the model holds this page's ticks and order before
  // anything is loaded again.
  if (PageAt(GetParent(), event.GetOldSelection()) == this) SaveControls();
  // Shown again: the login page may have changed the type, and with it
  // the list. Its own handler may run after this one, so it saves first
  // here (saving twice changes nothing).
  if (PageAt(GetParent(), event.GetSelection()) == this) {
    // The cast gives null when there was no earlier page or it was not the login page, and the
    // extra save is then left out. Without that save, LoadControls() could show the tables of the
    // type chosen before.
    if (auto* login = dynamic_cast<DBLinkPropPage*>(PageAt(GetParent(), event.GetOldSelection())))
      login->SaveControls();
    LoadControls();
  }
}

void DBLinkPropPage2::LoadControls() {
  // Rows and version must be read together: version_ tells which of the model's lists the rows
  // came from, and SaveControls() trusts that.
  rows_ = DbTableRows(model_.Tables());
  version_ = model_.TablesVersion();
  Fill();
}

void DBLinkPropPage2::Fill() {
  // Rows are appended in order, so list index and row index are the same, which TakeTicks() needs.
  // Clearing also drops the selection, so callers that want one must set it again afterwards.
  list_->Clear();
  for (int r = 0; r < rows_.RowCount(); ++r) {
    list_->Append(wxString::FromUTF8(rows_.Row(r).name));
    list_->Check(r, rows_.Row(r).selected);
  }
}

void DBLinkPropPage2::TakeTicks() {
  std::vector<bool> ticks;
  // Ticks are passed on by position alone, so they must be taken before the rows are moved or
  // replaced; afterwards they would land on other tables.
  for (unsigned r = 0; r < list_->GetCount(); ++r) ticks.push_back(list_->IsChecked(r));
  rows_.TakeTicks(ticks);
}

void DBLinkPropPage2::SaveControls() {
  // A list made anew since the rows were read (a type change saved by the
  // other page) is not overwritten with the old database's tables.
  if (model_.TablesVersion() != version_) {
    LoadControls();
    return;
  }
  TakeTicks();
  // version_ is not renewed here, so a later save goes through only as long as SetTables() leaves
  // TablesVersion() unchanged.
  model_.SetTables(rows_.Tables());
}

void DBLinkPropPage2::MoveUp() {
  // The ticks go with their tables.
  TakeTicks();
  // With nothing selected GetSelection() passes -1. A negative answer means that no row moved, so
  // the list is not rebuilt.
  const int row = rows_.MoveUp(list_->GetSelection());
  if (row < 0) return;
  Fill();
  // Selecting the table at its new place lets repeated clicks carry the same one further up.
  list_->SetSelection(row);
}

void DBLinkPropPage2::MoveDown() {
  // As in MoveUp(), the ticks are taken first, because Fill() redraws them from the rows and would
  // otherwise bring back the old ones.
  TakeTicks();
  const int row = rows_.MoveDown(list_->GetSelection());
  if (row < 0) return;
  Fill();
  // The selection follows the moved table, since Fill() has cleared it.
  list_->SetSelection(row);
}

void DBLinkPropPage2::ReadFromDb() {
  // The user's ticks and order stay for the tables the database still has.
  SaveControls();
  wxBusyCursor busy;
  const Status read = model_.ReadTables();
  // The reload comes before the result is looked at, so after a failure too the rows and version_
  // match what the model now holds.
  LoadControls();
  if (read.ok()) return;
  // A connection that could not be opened points the user to the login details; any other failure
  // gets a text about reading the tables. Both show the model's reason beneath.
  if (read.code() == kLinkNotOpened) {
    ShowMessage(this, kUnableToConnect, read.message(), wxICON_EXCLAMATION);
  } else {
    ShowMessage(this, "The tables cannot be read from the database.", read.message(), wxICON_EXCLAMATION);
  }
}

}  // namespace kestrum::console
