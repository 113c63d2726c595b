/*
 * Runs the console's main window: turns menu, toolbar, file drop and tray input into calls on the
 * engine and the document, and brings the engine's reports into the tree. Reports collect in
 * queue_ and reach the view through DrainReports, which is posted to the event loop and also
 * called directly after commands and while a long action pumps events. Engine and document work
 * started by a command runs under Guarded, which turns exceptions into error boxes. Closing sets
 * closing_, after which job commands are refused, stops the jobs and then destroys the frame.
 */
#include "console/ui/main_frame.h"

#include <wx/accel.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <exception>

#include "console/logic/command_ids.h"
#include "console/logic/enable_rules.h"
#include "console/ui/about_dialog.h"
#include "console/ui/art.h"
#include "console/ui/job_properties_dialog.h"
#include "console/ui/kestrum_view.h"
#include "console/ui/service_settings_editor.h"
#include "console/ui/splash_window.h"
#include "console/ui/tray_icon.h"
#include "console/ui/user_job_properties_dialog.h"
#include "console/ui/wait_window.h"

namespace kestrum::console {
namespace {

constexpr const char* kFileFilter = "Kestru Files (*.kst)|*.kst";
// How long the wait window names the jobs that run on before the end.
constexpr int kAbandonShowMs = 3000;

// A job command's menu text, status-bar prompt and tooltip.
struct JobCommand {
  // An id of 0 marks a separator, whose texts are null.
  int id;
  const char* menuText;
  const char* prompt;
  const char* tip;
};

constexpr JobCommand kJobCommands[] = {
    {kCmdSend, "Send", "Send", "Send Data"},
    {kCmdReceive, "Receive", "Receive", "Receive Data"},
    {kCmdActivate, "Activate", "Activate current job", "Activate"},
    {kCmdStop, "Stop", "Stop current selected job", "Stop"},
    {0, nullptr, nullptr, nullptr},
    {kCmdAdd, "Add...", "Add new job", "Add new job"},
    {kCmdRemove, "Remove", "Remove current selected job", "Remove"},
    {kCmdProperties, "Properties...", "Current selected job properties", "Properties"},
    {0, nullptr, nullptr, nullptr},
    {kCmdProcessing, "Processing...", "View processing job properties", "View processing"},
};

// Builds a new menu at each call, because the menu bar takes ownership of the one it is given
// while ShowContextMenu frees its own after use.
wxMenu* MakeJobMenu() {
  auto* menu = new wxMenu;
  for (const JobCommand& c : kJobCommands) {
    if (c.id == 0) {
      menu->AppendSeparator();
    } else {
      menu->Append(c.id, c.menuText, c.prompt);
    }
  }
  return menu;
}

// Gives null for an id without a row. Looking up 0 finds a separator, whose texts are null.
const JobCommand* FindJobCommand(int id) {
  for (const JobCommand& c : kJobCommands) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace

MainFrame::MainFrame(ConsoleEngine& engine, Result<std::string> startDir)
    : wxFrame(nullptr, wxID_ANY, "Kestrum", wxDefaultPosition, wxSize(640, 480)),
      engine_(engine),
      startDir_(std::move(startDir)),
      doc_(engine, *this),
      queue_([this] { CallAfter(&MainFrame::DrainReports); }),
      keyStateTimer_(this) {
  SetIcons(wxIconBundle(MainIcon(32)));
  MakeMenus();
  MakeToolBar();
  MakeStatusBar();
  // The view has to exist before the constructor's closing DrainReports, which applies reports to
  // it.
  view_ = new KestrumView(this);
  BindCommands();
  tray_ = std::make_unique<TrayIcon>([this] { RestoreFromTray(); });
  tray_->Create();
  DragAcceptFiles(true);
  UpdateTitle();
  // Attached only when the window is built, since reports can arrive from here on. The drain that
  // follows shows those already waiting without a turn of the event loop.
  engine_.Attach(&queue_);
  DrainReports();
}

MainFrame::~MainFrame() {
  keyStateTimer_.Stop();
  // The engine is detached from the queue before the queue is closed, so that it does not report
  // to one that is ending.
  engine_.Attach(nullptr);
  queue_.Close();
  if (tray_) tray_->Remove();
}

void MainFrame::MakeMenus() {
  auto* file = new wxMenu;
  file->Append(wxID_NEW, "&New\tCtrl+N", "Create a new document");
  file->Append(wxID_OPEN, "&Open...\tCtrl+O", "Open an existing document");
  file->Append(wxID_SAVE, "&Save\tCtrl+S", "Save the active document");
  file->AppendSeparator();
  file->Append(wxID_EXIT, "E&xit", "Quit the application; prompts to save documents");
  auto* view = new wxMenu;
  view->AppendCheckItem(kCmdViewToolbar, "&Toolbar", "Show or hide the toolbar");
  view->AppendCheckItem(kCmdViewStatusBar, "&Status Bar", "Show or hide the status bar");
  auto* help = new wxMenu;
  help->Append(wxID_ABOUT, "&About Kestrum...", "Display program information, version number and copyright");
  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(MakeJobMenu(), "Job");
  bar->Append(view, "&View");
  bar->Append(help, "&Help");
  SetMenuBar(bar);

  // Keys the framework's table carries; no command answers them here.
  wxAcceleratorEntry keys[] = {
      {wxACCEL_CTRL, 'Z', wxID_UNDO},         {wxACCEL_ALT, WXK_BACK, wxID_UNDO},
      {wxACCEL_CTRL, 'X', wxID_CUT},          {wxACCEL_SHIFT, WXK_DELETE, wxID_CUT},
      {wxACCEL_CTRL, 'C', wxID_COPY},         {wxACCEL_CTRL, WXK_INSERT, wxID_COPY},
      {wxACCEL_CTRL, 'V', wxID_PASTE},        {wxACCEL_SHIFT, WXK_INSERT, wxID_PASTE},
      {wxACCEL_NORMAL, WXK_F6, kCmdNextPane}, {wxACCEL_SHIFT, WXK_F6, kCmdPreviousPane},
  };
  SetAcceleratorTable(wxAcceleratorTable(std::size(keys), keys));
}

void MainFrame::MakeToolBar() {
  toolBar_ = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_DOCKABLE);
  toolBar_->SetToolBitmapSize(wxSize(16, 15));
  toolBar_->AddTool(wxID_NEW, "New", ToolBitmap(wxID_NEW), "New", wxITEM_NORMAL);
  toolBar_->SetToolLongHelp(wxID_NEW, "Create a new document");
  toolBar_->AddTool(wxID_OPEN, "Open", ToolBitmap(wxID_OPEN), "Open", wxITEM_NORMAL);
  toolBar_->SetToolLongHelp(wxID_OPEN, "Open an existing document");
  toolBar_->AddTool(wxID_SAVE, "Save", ToolBitmap(wxID_SAVE), "Save", wxITEM_NORMAL);
  toolBar_->SetToolLongHelp(wxID_SAVE, "Save the active document");
  toolBar_->AddSeparator();
  // A 0 stands for a separator, as in kJobCommands. Every other id listed here needs a row in that
  // table, since the result of the lookup is used without a null test.
  for (int id : std::initializer_list<int>{kCmdSend, kCmdReceive, kCmdActivate, kCmdStop, 0, kCmdAdd, kCmdRemove, kCmdProperties,
                 kCmdProcessing}) {
    if (id == 0) {
      toolBar_->AddSeparator();
      continue;
    }
    const JobCommand* c = FindJobCommand(id);
    toolBar_->AddTool(id, c->menuText, ToolBitmap(id), c->tip, wxITEM_NORMAL);
    toolBar_->SetToolLongHelp(id, c->prompt);
  }
  // Has to follow the last AddTool, because tools added later do not appear until it is called
  // again.
  toolBar_->Realize();
}

void MainFrame::MakeStatusBar() {
  CreateStatusBar(4);
  // The field with -1 takes the width that is left: in a bar 640 wide, the three key fields use
  // 120 and about 520 remain for messages.
  const int widths[] = {-1, 40, 40, 40};
  SetStatusWidths(4, widths);
  SetStatusText(kReady, 0);
  // The lock keys are polled, so a field can lag behind a key press by about half a second.
  keyStateTimer_.Start(500);
}

void MainFrame::OnKeyStateTimer(wxTimerEvent&) {
  if (GetStatusBar() == nullptr) return;
  const struct {
    int field;
    wxKeyCode key;
    const char* text;
  } locks[] = {{1, WXK_CAPITAL, "CAP"}, {2, WXK_NUMLOCK, "NUM"}, {3, WXK_SCROLL, "SCRL"}};
  for (const auto& l : locks) {
    const wxString text = wxGetKeyState(l.key) ? l.text : "";
    // Written only when it differs, so unchanged fields are not set again twice a second.
    if (GetStatusBar()->GetStatusText(l.field) != text) SetStatusText(text, l.field);
  }
}

void MainFrame::BindCommands() {
  Bind(wxEVT_MENU, &MainFrame::OnNew, this, wxID_NEW);
  Bind(wxEVT_MENU, &MainFrame::OnOpen, this, wxID_OPEN);
  Bind(wxEVT_MENU, &MainFrame::OnSave, this, wxID_SAVE);
  Bind(wxEVT_MENU, &MainFrame::OnExit, this, wxID_EXIT);
  Bind(wxEVT_MENU, &MainFrame::OnAbout, this, wxID_ABOUT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { RestoreFromTray(); }, kCmdRestore);
  for (int id : std::initializer_list<int>{kCmdSend, kCmdReceive, kCmdRun, kCmdActivate, kCmdStop, kCmdAdd, kCmdRemove, kCmdProperties,
                 kCmdProcessing}) {
    // One binding per id serves the menu bar, the toolbar and the context menu, as all three send
    // wxEVT_MENU with the command's id.
    Bind(wxEVT_MENU, &MainFrame::OnJobCommand, this, id);
    Bind(wxEVT_UPDATE_UI, &MainFrame::OnUpdateJobCommand, this, id);
  }
  for (int id : std::initializer_list<int>{kCmdViewToolbar, kCmdViewStatusBar}) {
    Bind(wxEVT_MENU, &MainFrame::OnToggleBar, this, id);
    Bind(wxEVT_UPDATE_UI, &MainFrame::OnUpdateToggleBar, this, id);
  }
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
  Bind(wxEVT_ICONIZE, &MainFrame::OnIconize, this);
  Bind(wxEVT_CONTEXT_MENU, &MainFrame::OnContextMenu, this);
  Bind(wxEVT_DROP_FILES, &MainFrame::OnDropFiles, this);
  Bind(wxEVT_TIMER, &MainFrame::OnKeyStateTimer, this, keyStateTimer_.GetId());
}

void MainFrame::DrainReports() {
  // Changes the tree, so it must run on the thread of the user interface. With nothing waiting it
  // does nothing, so an extra call does no harm.
  for (const UiEvent& e : queue_.Drain()) view_->Apply(e);
}

void MainFrame::UpdateTitle() { SetTitle(wxString::FromUTF8(doc_.Title()) + " - Kestrum"); }

void MainFrame::RestoreFromTray() {
  // Shown first, because OnIconize may have hidden the frame as well as iconized it.
  Show(true);
  if (IsIconized()) Iconize(false);
  Raise();
}

// A throw skips the rest of the action, so a caller that needs a result afterwards sets a default
// first, as OnClose does with goOn and OnUpdateJobCommand with enabled.
void MainFrame::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    ShowError(std::string("The command failed: ") + e.what());
  } catch (...) {
    ShowError("The command failed for a reason that has no text.");
  }
}

void MainFrame::ShowStatus(const Status& status) {
  // Success puts the ready text back, which also clears the message of an earlier failure.
  SetStatusText(status.ok() ? wxString(kReady) : wxString::FromUTF8(status.message()), 0);
}

bool MainFrame::IsCommandEnabled(int command) const {
  std::optional<NodeFacts> facts;
  // With no node selected facts stays empty, and the rules decide from the command and that
  // absence.
  if (std::optional<int> id = view_->SelectedNodeId()) facts = engine_.Facts(*id);
  // The qualifier is needed: without it the name would find this member, which takes a single
  // argument.
  return console::IsCommandEnabled(command, facts);
}

void MainFrame::OnUpdateJobCommand(wxUpdateUIEvent& event) {
  bool enabled = false;
  // A check that throws leaves enabled false, so the command is greyed out.
  Guarded([&] { enabled = !closing_ && IsCommandEnabled(event.GetId()); });
  event.Enable(enabled);
}

void MainFrame::OnToggleBar(wxCommandEvent& event) {
  wxWindow* bar = event.GetId() == kCmdViewToolbar ? static_cast<wxWindow*>(GetToolBar())
                                                   : static_cast<wxWindow*>(GetStatusBar());
  if (bar != nullptr) {
    bar->Show(!bar->IsShown());
    // Makes the frame lay itself out again, so the view fills the room of a hidden bar or gives
    // room to one that came back.
    SendSizeEvent();
  }
}

void MainFrame::OnUpdateToggleBar(wxUpdateUIEvent& event) {
  wxWindow* bar = event.GetId() == kCmdViewToolbar ? static_cast<wxWindow*>(GetToolBar())
                                                   : static_cast<wxWindow*>(GetStatusBar());
  // The check mark is read from the bar itself, so there is no separate flag to keep in step.
  event.Check(bar != nullptr && bar->IsShown());
}

void MainFrame::OnJobCommand(wxCommandEvent& event) {
  const int command = event.GetId();
  Guarded([&] {
    // The rules are asked again: a key or a stale menu may come in after
    // the node changed.
    if (closing_ || !IsCommandEnabled(command)) return;
    // Empty when no node is selected. Adding a job works without one; the cases that dereference
    // id depend on the enable rules having refused them in that state.
    const std::optional<int> id = view_->SelectedNodeId();
    switch (command) {
      case kCmdSend:
        ShowStatus(engine_.RunNode(*id, ConsoleEngine::kSend));
        break;
      case kCmdReceive:
        ShowStatus(engine_.RunNode(*id, ConsoleEngine::kReceive));
        break;
      case kCmdRun:
        ShowStatus(engine_.RunNode(*id, ConsoleEngine::kRun));
        break;
      case kCmdActivate:
        engine_.ActivateNode(*id);
        break;
      case kCmdStop:
        engine_.StopNode(*id);
        break;
      case kCmdAdd:
        AddJob();
        break;
      case kCmdRemove:
        engine_.RemoveNode(*id);
        doc_.SetModified();
        break;
      case kCmdProperties:
        EditProperties(*id);
        break;
      case kCmdProcessing:
        Processing(*id);
        break;
      default:
        break;
    }
    // Shows the command's effect at once instead of waiting for the posted drain.
    DrainReports();
  });
}

// Every step that fails shows its reason and returns, so the document is marked modified only
// after the engine has accepted the job. The exchange directory is made after OK and before the
// engine gets the job: Cancel creates no directory, and a job is not added when its directory
// could not be made.
void MainFrame::AddJob() {
  Result<NodeSettings> settings = engine_.NewJobSettings();
  if (!settings.ok()) {
    ShowError("Cannot add a job: " + settings.status().message());
    return;
  }
  // The paths are checked before the dialog so that nothing typed is lost.
  if (!startDir_.ok()) {
    ShowError("Cannot add a job: " + startDir_.status().message());
    return;
  }
  Result<JobPaths> paths = ComposeJobPaths(*startDir_, settings->id, 128);
  if (!paths.ok()) {
    ShowError("Cannot add a job: " + paths.status().message());
    return;
  }
  JobPropertiesDlg dialog(this, *settings);
  if (dialog.ShowModal() != wxID_OK) return;
  Status made = MakeExchangeDirectory(paths->exchangeDir);
  if (!made.ok()) {
    ShowError("The job was not added. " + made.message());
    return;
  }
  Status added = engine_.AddJob(dialog.Settings(), *paths);
  if (!added.ok()) {
    ShowError("The job was not added: " + added.message());
    return;
  }
  doc_.SetModified();
}

void MainFrame::EditProperties(int id) {
  std::optional<NodeSettings> settings = engine_.ReadSettings(id);
  // No settings for this id means there is nothing to edit, and the command ends without a
  // message.
  if (!settings) return;
  JobPropertiesDlg dialog(this, *settings);
  if (dialog.ShowModal() != wxID_OK) return;
  Status written = engine_.WriteSettings(dialog.Settings());
  if (!written.ok()) {
    ShowError("The properties were not written: " + written.message());
    return;
  }
  // Only the name is part of the stored job set; the retry values last
  // until the program ends.
  if (dialog.Settings().name != settings->name) doc_.SetModified();
  // The tree is changed here directly, with the bare name. A later state report that carries a
  // name sets a user job's text again from name and counters.
  const wxTreeItemId item = view_->ItemOfNode(id);
  if (item.IsOk()) view_->SetItemText(item, wxString::FromUTF8(dialog.Settings().name));
}

// Takes one of three ways: a node with its own settings dialog, a user job, or a notice for the
// rest. The first test needs only the id, so the settings are read just for the other two.
void MainFrame::Processing(int id) {
  if (HasServiceSettingsDialog(id)) {
    Result<bool> edited = EditServiceSettings(this, engine_, id);
    if (!edited.ok()) {
      ShowError("The settings were not changed: " + edited.status().message());
    } else if (*edited) {
      // Reached only when the editor returned true; false leaves the document unmarked, so it
      // causes no question about saving.
      doc_.SetModified();
    }
    return;
  }
  std::optional<NodeSettings> settings = engine_.ReadSettings(id);
  if (!settings) return;
  if (settings->userJob) {
    // The dialog edits a working copy; OK copies it back before it closes.
    Result<std::unique_ptr<JobDraft>> draft = engine_.DraftJob(id);
    if (!draft.ok()) {
      ShowError("The processing settings of \"" + settings->name + "\" cannot be edited: " +
                draft.status().message());
      return;
    }
    // Declared after draft and so destroyed before it, which keeps the draft alive for as long as
    // the dialog uses it.
    UserJobPropertiesDlg dialog(this, **draft);
    if (dialog.ShowModal() == wxID_OK) doc_.SetModified();
    return;
  }
  wxMessageDialog box(this,
                      wxString::FromUTF8("The processing settings of \"" + settings->name +
                                         "\" cannot be edited in this version of Kestrum."),
                      "Kestrum", wxOK | wxICON_INFORMATION);
  box.ShowModal();
}

void MainFrame::OnNew(wxCommandEvent&) {
  Guarded([&] {
    // When SaveModified returns false the command ends here, with the present document and its
    // jobs untouched.
    if (closing_ || !doc_.SaveModified()) return;
    WithWaitWindow([&] { doc_.New(); });
    DrainReports();
    UpdateTitle();
  });
}

void MainFrame::OnOpen(wxCommandEvent&) {
  Guarded([&] {
    if (closing_) return;
    // Asked before the file is chosen, as the user expects; Cancel ends it.
    if (!doc_.SaveModified()) return;
    wxFileDialog chooser(this, "Open", "", "", kFileFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK) return;
    WithWaitWindow([&] { doc_.Open(chooser.GetPath().utf8_string()); });
    DrainReports();
    // Set from the document whether or not Open succeeded, so the title names what is held now.
    UpdateTitle();
  });
}

void MainFrame::OnSave(wxCommandEvent&) {
  Guarded([&] {
    doc_.OnSave();
    UpdateTitle();
  });
}

void MainFrame::OnDropFiles(wxDropFilesEvent& event) {
  Guarded([&] {
    if (closing_ || event.GetNumberOfFiles() < 1 || !doc_.SaveModified()) return;
    // Only the first file is opened: of three dropped together, the other two are ignored.
    const std::string path = event.GetFiles()[0].utf8_string();
    WithWaitWindow([&] { doc_.Open(path); });
    DrainReports();
    UpdateTitle();
  });
}

void MainFrame::OnExit(wxCommandEvent&) { Close(); }

void MainFrame::OnAbout(wxCommandEvent&) {
  AboutDialog about(this);
  about.ShowModal();
}

void MainFrame::OnIconize(wxIconizeEvent& event) {
  // Without a notification area a hidden window could not come back.
  if (event.IsIconized() && tray_->IsPresent() && wxTaskBarIcon::IsAvailable()) Hide();
  // Lets the default handling of the event go on as well.
  event.Skip();
}

void MainFrame::ShowContextMenu(wxPoint screenPoint) {
  // A menu asked for with the keyboard has no mouse position and arrives as wxDefaultPosition, so
  // a place in the window is chosen for it.
  if (screenPoint == wxDefaultPosition) screenPoint = GetClientAreaOrigin() + ClientToScreen(wxPoint(5, 5));
  std::unique_ptr<wxMenu> menu(MakeJobMenu());
  // Returns only when the menu has been dismissed, so the menu can be freed at the end of this
  // method.
  PopupMenu(menu.get(), ScreenToClient(screenPoint));
}

void MainFrame::OnContextMenu(wxContextMenuEvent& event) {
  if (closing_) return;
  ShowContextMenu(event.GetPosition());
}

void MainFrame::WithWaitWindow(const std::function<void()>& action) {
  // The windows that exist take no input meanwhile; the wait window comes
  // after, so it stays as it is.
  wxWindowDisabler disabler;
  WaitWindow window;
  window.ShowMessage(WaitWindow::kStopAllMessage);
  // Gives the engine a way to keep the tree and the wait window up to date while the action holds
  // up the event loop.
  engine_.SetPump([this] {
    DrainReports();
    WaitWindow::Pump();
  });
  try {
    action();
  } catch (...) {
    // The pump is taken away on both ways out. Left in place, it could still be called after the
    // wait window is gone.
    engine_.SetPump(nullptr);
    throw;
  }
  engine_.SetPump(nullptr);
}

// Unlike WithWaitWindow, this keeps the wait window in a member, because OnClose may still write
// to it after the stop. The inner block ends the disabler before the outcome is returned.
StopAllOutcome MainFrame::StopAllWithWaitWindow() {
  StopAllOutcome outcome;
  {
    // Only the wait window takes input while the jobs stop.
    wxWindowDisabler disabler;
    waitWindow_ = std::make_unique<WaitWindow>();
    waitWindow_->ShowMessage(WaitWindow::kStopAllMessage);
    outcome = engine_.StopAll([this] {
      DrainReports();
      WaitWindow::Pump();
    });
    // Applies the reports that came in after the last pump, so the tree shows where the stop
    // ended.
    DrainReports();
  }
  return outcome;
}

void MainFrame::OnClose(wxCloseEvent& event) {
  // The stop pumps events, so a second close request can come in during it and must not begin
  // another stop.
  if (closing_) return;
  // Asked before anything is stopped or removed: Cancel changes nothing.
  bool goOn = false;
  // The question is asked at a forced close too, but Cancel cannot hold that up: with CanVeto
  // false, goOn becomes true after any answer. If the question throws, goOn stays false and the
  // window remains.
  Guarded([&] { goOn = doc_.SaveModified() || !event.CanVeto(); });
  if (!goOn) {
    event.Veto();
    return;
  }
  // Set before the stop begins, so that commands which arrive while it pumps events are refused.
  closing_ = true;
  SplashWindow::HideSplash();
  tray_->Remove();
  StopAllOutcome outcome;
  Guarded([&] { outcome = StopAllWithWaitWindow(); });
  // Told of the outcome before the abandon handler, which may not return.
  if (stopAllListener_) stopAllListener_(outcome);
  if (outcome.timedOut && waitWindow_ != nullptr) {
    // The wait window stays up and names what still runs; the program then
    // ends without deleting the nodes whose threads run on.
    std::string names;
    // The separator goes in front of each name but the first: "A" and "B" give "A, B".
    for (const std::string& n : outcome.stillRunning) names += (names.empty() ? "" : ", ") + n;
    waitWindow_->SetDetail("Still running: " + names + ". Kestrum ends without them.");
    // With a pause of 50 ms in each round, 3000 ms allow about 60 rounds; the pump in each keeps
    // the window drawn.
    const wxLongLong until = wxGetLocalTimeMillis() + kAbandonShowMs;
    while (wxGetLocalTimeMillis() < until) {
      waitWindow_->Pump();
      wxMilliSleep(50);
    }
    // The handler KestrumApp sets ends the process here. Without a handler the normal teardown
    // below follows.
    if (abandonHandler_) abandonHandler_(outcome);
  }
  waitWindow_.reset();
  // Deletion is left to the toolkit, which puts it off until this handler has returned.
  Destroy();
}

DocumentPrompts::Answer MainFrame::AskSaveChanges(const std::string& title) {
  wxMessageDialog box(this, wxString::FromUTF8("Save changes to " + title + "?"), "Kestrum",
                      wxYES_NO | wxCANCEL | wxICON_QUESTION);
  switch (box.ShowModal()) {
    case wxID_YES:
      return Answer::kYes;
    case wxID_NO:
      return Answer::kNo;
    // A box closed in some other way counts as Cancel, the answer that gives up no changes.
    default:
      return Answer::kCancel;
  }
}

std::optional<std::string> MainFrame::AskSavePath() {
  wxFileDialog chooser(this, "Save As", "", wxString::FromUTF8(doc_.Title()), kFileFilter,
                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // An empty optional tells the document that the user cancelled, as distinct from any path.
  if (chooser.ShowModal() != wxID_OK) return std::nullopt;
  return chooser.GetPath().utf8_string();
}

// Expects UTF-8 text and blocks until the box is dismissed, so the steps after a call wait for the
// user.
void MainFrame::ShowError(const std::string& text) {
  wxMessageDialog box(this, wxString::FromUTF8(text), "Kestrum", wxOK | wxICON_ERROR);
  box.ShowModal();
}

}  // namespace kestrum::console
