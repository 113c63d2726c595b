#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/bookctrl.h>
#include <wx/textctrl.h>

#include "console/logic/db_link_model.h"
#include "console/logic/db_table_rows.h"
#include "console/ui/property_sheet.h"

namespace kestrum::console {

// "DB Login": the database type, data source, user name, password, database
// id and master flag of the job `model` edits; "Test" tries the connection,
// "..." chooses the data source the type's way. Saved into the model when
// the user leaves the page and on OK.
class DBLinkPropPage final : public PropertyPage {
 public:
  static constexpr int kTypeControl = 1021;
  static constexpr int kDataSourceControl = 1048;
  static constexpr int kTestControl = 1052;
  static constexpr int kChooseControl = 1055;
  static constexpr int kUserNameControl = 1049;
  static constexpr int kPasswordControl = 1050;
  static constexpr int kDatabaseIdControl = 1051;
  static constexpr int kMasterControl = 1035;

  // `parent` is the sheet's book; the page follows its page changes.
  DBLinkPropPage(wxWindow* parent, DbLinkModel& model);
  ~DBLinkPropPage() override;
  void LoadControls() override;
  bool CheckControls(bool report) override;
  void SaveControls() override;

  wxChoice* TypeList() const { return type_; }
  wxTextCtrl* DataSource() const { return dataSource_; }
  wxTextCtrl* UserName() const { return userName_; }
  wxTextCtrl* Password() const { return password_; }
  wxTextCtrl* DatabaseId() const { return databaseId_; }
  wxCheckBox* Master() const { return master_; }
  wxButton* TestButton() const { return test_; }
  wxButton* ChooseButton() const { return choose_; }

  // What the buttons do, for the buttons and the tests.
  void Test();
  void Choose();

  // The chooser "..." shows for ODBC, offering `names`.
  static wxSingleChoiceDialog* NewSourceChooser(wxWindow* parent, const wxArrayString& names);

 private:
  // The login the controls show; the type the model holds when no entry
  // is selected.
  DbLogin ControlsLogin() const;
  void EnableUserName();
  void OnPageChanged(wxBookCtrlEvent& event);

  DbLinkModel& model_;
  wxChoice* type_;
  wxTextCtrl* dataSource_;
  wxButton* test_;
  wxButton* choose_;
  wxTextCtrl* userName_;
  wxTextCtrl* password_;
  wxTextCtrl* databaseId_;
  wxCheckBox* master_;
};

// "DB Tables": the job's replicable tables as a check list, read from the
// database, ticked to be exchanged and put in order with "Up" and "Down".
class DBLinkPropPage2 final : public PropertyPage {
 public:
  static constexpr int kListControl = 1018;
  static constexpr int kUpControl = 1036;
  static constexpr int kDownControl = 1025;
  static constexpr int kReadControl = 1053;

  // `parent` is the sheet's book; the page follows its page changes.
  DBLinkPropPage2(wxWindow* parent, DbLinkModel& model);
  ~DBLinkPropPage2() override;
  void LoadControls() override;
  bool CheckControls(bool) override { return true; }
  void SaveControls() override;

  wxCheckListBox* List() const { return list_; }
  wxButton* UpButton() const { return up_; }
  wxButton* DownButton() const { return down_; }
  wxButton* ReadButton() const { return read_; }

  // What the buttons do, for the buttons and the tests.
  void MoveUp();
  void MoveDown();
  void ReadFromDb();

 private:
  // The rows with the list's ticks taken in.
  void TakeTicks();
  void Fill();
  void OnPageChanged(wxBookCtrlEvent& event);

  DbLinkModel& model_;
  DbTableRows rows_;
  int version_ = 0;  // the model's table version the rows were read at
  wxCheckListBox* list_;
  wxButton* up_;
  wxButton* down_;
  wxButton* read_;
};

}  // namespace kestrum::console
