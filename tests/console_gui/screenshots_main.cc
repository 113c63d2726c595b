// console_screenshots DIR: runs the console's windows on the display in
// DISPLAY with a demo job set and writes PNG pictures of them into DIR, for
// a person to look at (scripts/screenshots runs it under Xvfb).
#include <wx/app.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <gtest/gtest.h>

#include "components/VoConfig/api/ivo_job_number_dlg.h"
#include "components/VoConfig/api/ivo_log_text_dlg.h"
#include "components/VoConfig/api/ivo_transport_dlg.h"
#include "console/binding/action_catalogue.h"
#include "console/binding/engine_binding.h"
#include "console/binding/job_db_link_model.h"
#include "console/ui/about_dialog.h"
#include "console/ui/actions_list_dialog.h"
#include "console/ui/data_link_dialog.h"
#include "console/ui/db_link_pages.h"
#include "console/ui/dir_events_dialog.h"
#include "console/ui/job_properties_dialog.h"
#include "console/ui/kestrum_view.h"
#include "console/ui/log_properties_dialog.h"
#include "console/ui/main_frame.h"
#include "console/ui/schedule_dialog.h"
#include "console/ui/splash_window.h"
#include "console/ui/tour_dialog.h"
#include "console/ui/user_job_properties_dialog.h"
#include "console/ui/wait_window.h"
#include "components/VoExec/api/ivo_app_exec.h"
#include "components/VoExec/api/ivo_sleep.h"
#include "components/VoFile/api/ivo_shell_file.h"
#include "components/VoRas/api/ivo_ras_conn.h"
#include "components/VoSock/api/ivo_ftp_shell_file.h"
#include "components/VoSound/api/ivo_beep.h"
#include "components/VoSound/api/ivo_wave_sound.h"
#include "components/Vcomndlg/api/ivo_file_dialog.h"
#include "components/Vcomndlg/api/ivo_login.h"
#include "gui_support/toolkit.h"
#include "platform/com/class_registration.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "platform/com/error_info.h"
#include "engine/document/job_set_document.h"
#include "engine/job/job.h"
#include "engine/record/log_text_params.h"
#include "gui_session.h"
#include "platform/com/bstr.h"
#include "platform/com/class_registration.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "platform/text_field.h"
#include "support/component_registration.h"
#include "support/fake_dialup.h"
#include "support/test_files.h"

namespace kestrum::console {
namespace {

// The output directory as an absolute path. main() sets it before anything is drawn, and Capture()
// puts it before each picture's name.
std::string g_out;

// GTK 3 cannot read back what other windows cover: ImageMagick's import
// takes the picture from the X server.
void Capture(const wxRect& rect, const std::string& name) {
  // `rect` is in screen coordinates, since the root window is what gets cropped. A rectangle 700
  // wide and 500 high at (20, 20) becomes "700x500+20+20"; "+repage" then drops that offset from
  // the picture.
  const std::string path = g_out + "/" + name;
  std::vector<std::string> argv = {"import", "-window", "root", "-crop",
                                   std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
                                       std::to_string(rect.x) + "+" + std::to_string(rect.y),
                                   "+repage", path};
  std::string output;
  // One picture that cannot be written ends the whole run with status 1, so a calling script does
  // not take a partial set for a full one.
  if (test::RunTool(argv, &output) != 0) {
    std::fprintf(stderr, "console_screenshots: cannot write %s: %s\n", path.c_str(), output.c_str());
    std::exit(1);
  }
  std::printf("%s\n", path.c_str());
}

// The picture is taken from the screen, so the window has to be on top and painted first. The
// pumping gives the toolkit and the X server time to finish drawing; without it the picture could
// show old or half-drawn content.
void CaptureWindow(wxWindow* w, const std::string& name) {
  w->Raise();
  w->Refresh();
  w->Update();
  test::Pump(400);
  Capture(w->GetScreenRect(), name);
}

// The shown top-level window titled `title` (a component's window, which
// the console reaches only through the component).
void CaptureTitled(const char* title, const std::string& name) {
  // Walks the toolkit's own list of top-level windows and takes the first match. Hidden windows
  // are passed over, because a capture of their place on the screen would show something else.
  for (wxWindow* w : wxTopLevelWindows) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(w);
    if (top && top->GetTitle() == title && top->IsShown()) {
      CaptureWindow(top, name);
      return;
    }
  }
  std::fprintf(stderr, "console_screenshots: no window \"%s\" for %s\n", title, name.c_str());
  std::exit(1);
}

// Ends the program on failure, so callers use the returned pointer without a null check. The class
// has to be registered before this is called.
template <class I>
ComPtr<I> Create(const CLSID& clsid, const IID& iid) {
  ComPtr<I> object;
  if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.ReceiveVoid()) != S_OK) {
    std::fprintf(stderr, "console_screenshots: cannot create a component: %s\n", TakeErrorText().c_str());
    std::exit(1);
  }
  return object;
}

// A dial on a worker, as a job dials, whose stand-in pppd never answers:
// "Dialing..." shows on the UI thread until its Cancel ends the dial.
void CaptureDialing() {
  test::FakeDialup dialup(KESTRUM_FAKE_PPPD_PATH);
  dialup.AddPeer("office", {"fake-hang"});
  // Written by the worker and read by the timer on the UI thread, hence atomic.
  std::atomic<bool> done = false;
  std::thread worker([&] {
    (void)CoInitialize();
    {
      // The inner block releases the connection before CoUninitialize() ends COM on this thread.
      auto conn = Create<IvoRasConn>(CLSID_voRasConn, IID_IvoRasConn);
      (void)conn->put_Entry(BString::FromUtf8("office").get());
      (void)conn->put_ShowDialog(1);
      (void)conn->Dial();
    }
    CoUninitialize();
    // Set last, so the main loop goes on serving the dialog until the worker has finished with its
    // component.
    done = true;
  });
  bool captured = false;
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    // The UI thread ends its own loop here after seeing the flag; the worker does not touch the
    // application object.
    if (done) {
      wxTheApp->ExitMainLoop();
      return;
    }
    if (captured) return;
    for (wxWindow* w : wxTopLevelWindows) {
      auto* top = dynamic_cast<wxTopLevelWindow*>(w);
      if (top && top->GetTitle() == "Dialing..." && top->IsShown()) {
        // Set before the capture, which pumps events: the timer can fire again in the meantime and
        // would otherwise take a second picture.
        captured = true;
        CaptureWindow(top, "dialing.png");
        // Cancel makes the blocked Dial() return on the worker, which then sets `done`.
        test::PressButton(top, wxID_CANCEL);
        return;
      }
    }
  });
  poll.Start(100);
  // The main loop has to run here: Dial() blocks the worker while this thread shows the dialog and
  // serves the timer.
  wxTheApp->OnRun();
  poll.Stop();
  worker.join();
}

// Every component's dialog, filled with sample values, pictured and cancelled.
void CaptureComponentDialogs() {
  // Registration comes first, because the objects below are created by their class ids.
  for (const char* path : {KESTRUM_VOSOUND_PATH, KESTRUM_VOEXEC_PATH, KESTRUM_VORAS_PATH, KESTRUM_VOSOCK_PATH,
                           KESTRUM_VOFILE_PATH}) {
    std::string why;
    if (CallRegistrationEntry(path, false, &why) != S_OK) {
      std::fprintf(stderr, "console_screenshots: cannot register %s: %s\n", path, why.c_str());
      std::exit(1);
    }
  }
  // Steps are queued before the call that opens their dialog, since Configure() does not return
  // until the dialog is closed. Each `shoot` therefore stands ahead of its Configure().
  test::ModalDriver driver;
  auto shoot = [&](const std::string& name) {
    // The name is copied into the step, which runs after `shoot` has returned.
    driver.Then([name](wxDialog* d) {
      CaptureWindow(d, name);
      test::PressButton(d, wxID_CANCEL);
    });
  };
  // Takes the setter as a member pointer, so one helper serves all the component interfaces. The
  // temporary string lives until the setter returns.
  auto put = [](auto* object, auto setter, const char* text) {
    (void)(object->*setter)(BString::FromUtf8(text).get());
  };

  auto ras = Create<IvoRasConn>(CLSID_voRasConn, IID_IvoRasConn);
  put(ras.get(), &IvoRasConn::put_Entry, "Head office");
  put(ras.get(), &IvoRasConn::put_Username, "branch-12");
  put(ras.get(), &IvoRasConn::put_Password, "secret");
  put(ras.get(), &IvoRasConn::put_Domain, "WORKGROUP");
  shoot("dialup.png");
  (void)ras->Configure();
  (void)ras->put_EntryEditDlg(1);
  // The same object is configured again with its values kept; only the entry-edit setting differs
  // between the two pictures.
  shoot("dialup-entry-only.png");
  (void)ras->Configure();
  // Relies on the registration above, as the worker creates a connection object of its own.
  CaptureDialing();

  auto exec = Create<IvoAppExec>(CLSID_voAppExec, IID_IvoAppExec);
  put(exec.get(), &IvoAppExec::put_AppName, "/usr/local/bin/export-orders");
  put(exec.get(), &IvoAppExec::put_CmdLine, "--since yesterday --format csv");
  put(exec.get(), &IvoAppExec::put_CurrDir, "/srv/exchange");
  shoot("execute.png");
  (void)exec->Configure();
  shoot("sleep.png");
  (void)Create<IvoSleep>(CLSID_voSleep, IID_IvoSleep)->Configure();

  auto beep = Create<IvoBeep>(CLSID_voBeep, IID_IvoBeep);
  shoot("beep.png");
  (void)beep->Configure();
  // No picture here: OK with "30" in the field is answered by a message box, which the next queued
  // step closes, and Cancel then ends the dialog that stayed open.
  driver.Then([](wxDialog* d) {
    test::SetText(d, 201, "30");
    test::PressButton(d, wxID_OK);
    test::PressButton(d, wxID_CANCEL);
  });
  driver.ThenMessageBox();
  (void)beep->Configure();
  auto wave = Create<IvoWaveSound>(CLSID_voWaveSound, IID_IvoWaveSound);
  put(wave.get(), &IvoWaveSound::put_Sound, "/usr/share/sounds/alsa/Front_Center.wav");
  shoot("wave-sound.png");
  (void)wave->Configure();

  auto ftp = Create<IvoFTPShellFile>(CLSID_voFTPShellFile, IID_IvoFTPShellFile);
  put(ftp.get(), &IvoFTPShellFile::put_Server, "ftp.example.org");
  put(ftp.get(), &IvoFTPShellFile::put_Username, "mailbox");
  put(ftp.get(), &IvoFTPShellFile::put_Password, "secret");
  put(ftp.get(), &IvoFTPShellFile::put_From, "/outbox/*.cab");
  put(ftp.get(), &IvoFTPShellFile::put_To, "/srv/inbox/");
  shoot("ftp-file-operation.png");
  (void)ftp->Configure();
  auto shell = Create<IvoShellFile>(CLSID_voShellFile, IID_IvoShellFile);
  put(shell.get(), &IvoShellFile::put_From, "/srv/outbox/*.cab");
  put(shell.get(), &IvoShellFile::put_To, "/mnt/share/inbox/");
  shoot("shell-file-operation.png");
  (void)shell->Configure();

  auto login = Create<IvoLogin>(CLSID_voLogin, IID_IvoLogin);
  shoot("login.png");
  std::string noProfile;
  (void)login->Login(noProfile.data());
  driver.Then([](wxDialog* d) {
    // GTK's own file chooser: wx does not know its size, so the screen
    // it stands on is taken whole.
    d->Raise();
    test::Pump(400);
    // The origin and the display size together cover the full screen, whatever size the chooser
    // has.
    Capture(wxRect(wxPoint(0, 0), wxGetDisplaySize()), "file-dialog.png");
    // Ended directly, as the native chooser has no toolkit button to press.
    d->EndModal(wxID_CANCEL);
  });
  (void)Create<IvoFileDialog>(CLSID_voFileDialog, IID_IvoFileDialog)->Show(1);
}

// Builds the document in memory and saves it to `path`. `dir` is only the base of the exchange
// directories: job 1001 gets `dir` + "/MBox1001/".
void WriteDemoJobSet(const std::string& path, const std::string& dir) {
  struct Demo {
    int id;
    const char* name;
    std::vector<int> actions;
  };
  const Demo demos[] = {
      {1001, "Master", {16, 45, 16}},
      {1002, "Slave", {16, 45}},
      {1003, "Nightly export of the order and invoice tables", {16}},
  };
  JobSetDocument doc;
  for (const Demo& d : demos) {
    StoredJob job;
    job.identity.SetId(d.id);
    job.identity.SetName(d.name);
    job.record.identity = job.identity;
    for (int action : d.actions) {
      // Stays null for kinds other than 16, so those actions are stored without parameters.
      std::unique_ptr<CParamRecord> record;
      if (action == 16) {
        auto text = std::make_unique<CLogTextParams>();
        CopyToField(text->text, CLogTextParams::kTextWidth, std::string(d.name) + " ran");
        // The text is filled in through the concrete type first; after the move only the base
        // pointer is left.
        record = std::move(text);
      }
      job.record.actions.push_back(std::make_unique<CJobAction>(action, std::move(record)));
    }
    const std::string local = dir + "/MBox" + std::to_string(d.id) + "/";
    CopyToField(job.record.settings.localDir, CJobSettings::kLocalDirWidth, local);
    doc.jobs.push_back(std::move(job));
  }
  Status st = doc.SaveFile(path);
  // Checked here because the main window opens this file next.
  if (!st.ok()) {
    std::fprintf(stderr, "console_screenshots: %s\n", st.message().c_str());
    std::exit(1);
  }
}

// Takes the picture of the next modal dialog once it shows, then cancels it.
class CaptureModal final : public wxModalDialogHook {
 public:
  // The hook is active for the object's lifetime. It is therefore declared just before the
  // Configure() it watches, and has to live until that call returns, because the queued work uses
  // `this`.
  explicit CaptureModal(std::string name) : name_(std::move(name)) { Register(); }
  ~CaptureModal() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    // Enter() is called before the dialog is on the screen. The queued call runs later, inside the
    // dialog's modal loop, when there is something to picture.
    wxTheApp->CallAfter([this, dialog] {
      CaptureWindow(dialog, name_);
      dialog->EndModal(wxID_CANCEL);
    });
    // wxID_NONE lets the dialog open as usual; another value would be taken as its answer and it
    // would not be shown.
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::string name_;
};

// Differs from Create() in its test: FAILED() accepts every success code, while Create() accepts
// S_OK alone.
template <class I>
ComPtr<I> CreateOrExit(const CLSID& clsid, const IID& iid) {
  ComPtr<I> object;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.ReceiveVoid()))) {
    std::fprintf(stderr, "console_screenshots: cannot create a settings dialog class\n");
    std::exit(1);
  }
  return object;
}

// The named string keeps the text alive while the setter runs.
void PutText(IvoTransportDlg* dlg, HRESULT (IvoTransportDlg::*put)(BSTR), const char* text) {
  BString value = BString::FromUtf8(text);
  (void)(dlg->*put)(value.get());
}

// The settings dialogs of the action kinds without a component of their own.
void CaptureSettingsDialogs() {
  // An empty text means success; otherwise it holds the reason, which is printed.
  const std::string why = test::RegisterComponentLibrary(KESTRUM_VOCONFIG_PATH);
  if (!why.empty()) {
    std::fprintf(stderr, "console_screenshots: %s\n", why.c_str());
    std::exit(1);
  }
  (void)CoInitialize();
  {
    // The blocks release each object before CoUninitialize() below. Within a block the hook is
    // declared last, so it is unregistered before the object goes.
    auto job = CreateOrExit<IvoJobNumberDlg>(CLSID_voJobNumberDlg, IID_IvoJobNumberDlg);
    (void)job->put_JobId(1002);
    CaptureModal capture("job-number.png");
    (void)job->Configure();
  }
  {
    auto log = CreateOrExit<IvoLogTextDlg>(CLSID_voLogTextDlg, IID_IvoLogTextDlg);
    BString text = BString::FromUtf8("Nightly export of the order tables finished");
    (void)log->put_Text(text.get());
    CaptureModal capture("log-text.png");
    (void)log->Configure();
  }
  struct Transport {
    const CLSID* clsid;
    const IID* iid;
    const char* address;
    const char* picture;
  } transports[] = {
      {&CLSID_voFTPTransportDlg, &IID_IvoFTPTransportDlg, "ftp.example.net", "ftp-transport.png"},
      {&CLSID_voFileTransportDlg, &IID_IvoFileTransportDlg, "//fileserver/mailboxes", "file-transport.png"},
  };
  // One loop serves both transports, since they differ only in class, interface, address and
  // picture name.
  for (const Transport& t : transports) {
    // The object is asked for its own interface but held as IvoTransportDlg, so both interfaces
    // have to extend that one for the shared setters to work.
    auto dlg = CreateOrExit<IvoTransportDlg>(*t.clsid, *t.iid);
    PutText(dlg.get(), &IvoTransportDlg::put_Address, t.address);
    PutText(dlg.get(), &IvoTransportDlg::put_UserName, "kestrum");
    PutText(dlg.get(), &IvoTransportDlg::put_Password, "secret");
    PutText(dlg.get(), &IvoTransportDlg::put_RemoteDirectory, "/in/1001");
    CaptureModal capture(t.picture);
    (void)dlg->Configure();
  }
  CoUninitialize();
}

// Shows each window in turn and pictures it. The engine is made first and released last, because
// the frame works on a reference to it.
int Main() {
  SplashWindow::EnableSplash(true);
  auto engine = MakeEngineBinding();
  // Not deleted here: the toolkit destroys a top-level window after it is closed, which happens at
  // the end of this function.
  auto* frame = new MainFrame(*engine, Result<std::string>(test::GuiHome()));
  const std::string jobs = test::GuiHome() + "/demo.kst";
  WriteDemoJobSet(jobs, test::GuiHome());
  frame->Document().Open(jobs);
  // The document is opened directly and not by the frame's command, so the title is brought up to
  // date by hand.
  frame->UpdateTitle();
  frame->SetSize(wxRect(20, 20, 700, 500));
  frame->Show();
  test::Pump(1500);
  // Reports already waiting are applied first, so they do not overwrite the made-up states that
  // follow.
  frame->DrainReports();
  KestrumView& view = frame->View();

  // Every state image: a busy job with its running action, a stopped job,
  // a job whose stop is pending; the services show started and, for the
  // member services, started while marked.
  view.Apply(NodeStateChanged{1001, 0, "Master", {12, 340, 25, 3}});
  view.Apply(ActionProgress{1001, 1, true});
  // The second counter is the largest signed 32-bit value, which shows how a very long count fits
  // on the line.
  view.Apply(NodeStateChanged{1002, 6, "Slave", {11, 2147483647, 0, 18}});
  view.Apply(NodeStateChanged{1003, 1, "Nightly export of the order and invoice tables", {0, 0, 0, 0}});
  view.Expand(view.ItemOfNode(1001));
  view.Expand(view.ItemOfNode(1002));
  view.SelectItem(view.ItemOfNode(1001));
  // Brings the menu and toolbar states in line with the new selection before the picture, without
  // waiting for idle time.
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  CaptureWindow(frame, "main-tree.png");

  // The context menu, opened by a right click on "Slave".
  wxRect rect;
  // The rectangle covers only the item's text, in the tree's own coordinates. The pointer needs
  // screen coordinates, and aims 10 pixels into the text at half its height.
  view.GetBoundingRect(view.ItemOfNode(1002), rect, true);
  wxUIActionSimulator sim;
  sim.MouseMove(view.ClientToScreen(wxPoint(rect.x + 10, rect.y + rect.height / 2)));
  test::Pump(100);
  wxTimer timer;
  bool done = false;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxRect area = frame->GetScreenRect();
    // The menu can hang below the frame, so the picture reaches 200 pixels further down.
    area.height += 200;
    Capture(area, "context-menu.png");
    wxUIActionSimulator keys;
    // Escape closes the menu and so gives control back to the code that waits for `done`.
    keys.Char(WXK_ESCAPE);
    done = true;
  });
  // Started before the click: an open menu runs a loop of its own, and the timer has to fire
  // inside it.
  timer.StartOnce(800);
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  test::PumpUntil([&] { return done; }, 5000);
  test::Pump(300);

  std::optional<NodeSettings> settings = engine->ReadSettings(1001);
  {
    JobPropertiesDlg dialog(frame, *settings);
    // Shown without a modal loop, so this function keeps control and can turn the pages between
    // pictures. The dialogs that follow are handled alike.
    dialog.Show();
    CaptureWindow(&dialog, "job-properties.png");
    dialog.Book()->SetSelection(1);
    CaptureWindow(&dialog, "job-recovery.png");
    dialog.Hide();
  }
  {
    // The database link pages over a job with a few tables, one unticked.
    CJob job;
    // This job stands apart from the engine, so the sample login and tables do not touch the demo
    // job set.
    CopyToField(job.GetSettings().address, CJobSettings::kAddressWidth, "Orders");
    CopyToField(job.GetSettings().userName, CJobSettings::kUserNameWidth, "clerk");
    CopyToField(job.GetSettings().password, CJobSettings::kPasswordWidth, "secret");
    CopyToField(job.GetSettings().databaseId, CJobSettings::kDatabaseIdWidth, "01");
    job.GetSettings().master = 1;
    job.CreateTableList();
    for (const char* name : {"CUSTOMERS", "ORDERS", "ORDER_LINES", "INVOICES"})
      (void)job.GetTableList()->Add(name, std::string(name) == "INVOICES" ? 0 : 1, 2);
    JobDbLinkModel model(job);
    PropertySheetDialog sheet(frame, "User Job Properties");
    // The book is the parent of the pages and deletes them, so they are not freed here.
    sheet.AddPage(new DBLinkPropPage(sheet.Book(), model));
    sheet.AddPage(new DBLinkPropPage2(sheet.Book(), model));
    sheet.FinishLayout();
    sheet.Show();
    CaptureWindow(&sheet, "db-login.png");
    sheet.Book()->SetSelection(1);
    CaptureWindow(&sheet, "db-tables.png");
    sheet.Hide();

    wxArrayString names;
    for (const char* name : {"Orders", "Warehouse", "Accounts"}) names.Add(name);
    // Hiding does not destroy a dialog; the pointer deletes this one at the end of the block.
    std::unique_ptr<wxSingleChoiceDialog> chooser(DBLinkPropPage::NewSourceChooser(frame, names));
    chooser->Show();
    CaptureWindow(chooser.get(), "db-odbc-chooser.png");
    chooser->Hide();

    // Starts from the job's own login and replaces only the type and the source, so the remaining
    // fields match the earlier pictures.
    DbLogin login = model.Login();
    login.type = kDataLinkType;
    login.dataSource = "Provider=PostgreSQL;Data Source=db.example.org;Port=5432;Initial Catalog=orders;User ID=clerk";
    DataLinkDialog link(frame, model, login);
    link.Show();
    CaptureWindow(&link, "db-data-link.png");
    link.Hide();
  }
  {
    Result<std::unique_ptr<JobDraft>> draft = engine->DraftJob(1001);
    if (!draft.ok()) {
      std::fprintf(stderr, "console_screenshots: %s\n", draft.status().message().c_str());
      std::exit(1);
    }
    // The first dereference takes the pointer out of the Result, the second reaches the draft
    // itself.
    UserJobPropertiesDlg dialog(frame, **draft);
    DragTreeCtrl* tree = dialog.ProcessingPage()->Tree();
    // Index 1 is the second of the three actions that the demo set gives to job 1001.
    tree->SelectItem(tree->Items().at(1));
    dialog.Show();
    CaptureWindow(&dialog, "user-job-processing.png");
    dialog.Hide();
  }
  {
    ActionsListDlg picker(frame, ActionCatalogue());
    wxTreeCtrl* tree = picker.Tree();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(tree->GetRootItem(), cookie); c.IsOk();
         c = tree->GetNextChild(tree->GetRootItem(), cookie)) {
      if (tree->GetItemText(c) != "Job Management. Node Services") continue;
      tree->Expand(c);
      // A cookie of its own, so looking up the first kind does not disturb the walk over the
      // categories.
      wxTreeItemIdValue inner;
      tree->SelectItem(tree->GetFirstChild(c, inner));
    }
    picker.Show();
    CaptureWindow(&picker, "actions-list.png");
    picker.Hide();
  }
  {
    // day, weekday, am, hour, minute, job, action
    const std::vector<ScheduleItem> entries = {
        {-1, -1, 1, 10, 5, 1001, 0}, {15, -1, 0, 11, 30, 1001, 1}, {-1, 4, 1, 6, 0, 1001, 2}, {-1, 6, 0, 9, 45, 1002, 3}};
    ScheduleDlg dialog(frame, entries, engine->UserJobs());
    dialog.Show();
    dialog.SchedPage()->JobList()->SetStringSelection("Master");
    // Selecting by code sends no choice event, so the grid is filled by an explicit call.
    dialog.SchedPage()->FillGrid();
    CaptureWindow(&dialog, "schedule.png");
    dialog.Hide();
    ScheduleDateTimeDlg dateTime(frame, 1001);
    dateTime.Show();
    CaptureWindow(&dateTime, "schedule-datetime.png");
    dateTime.Hide();
  }
  {
    const std::vector<EventItem> triggers = {
        {test::GuiHome() + "/incoming", 0, 1, 1001, 1},
        {"/srv/exchange/orders/a/rather/long/directory/name/that/needs/room", 3, 0, 1001, 2}};
    DirEventsDlg dialog(frame, triggers, engine->UserJobs());
    dialog.Show();
    dialog.EventPage()->JobList()->SetStringSelection("Master");
    // As in the schedule, the selection made by code does not fill the grid by itself.
    dialog.EventPage()->FillGrid();
    CaptureWindow(&dialog, "directory-events.png");
    dialog.Hide();
    EventTriggerDlg trigger(frame, 1001);
    trigger.Show();
    CaptureWindow(&trigger, "event-trigger.png");
    trigger.Hide();
  }
  {
    LogPropertiesDlg dialog(frame, LogSettingsValues{"log1.txt", 600, 1});
    dialog.Show();
    CaptureWindow(&dialog, "activity-log.png");
    dialog.Hide();
  }
  {
    TourDlg tour(frame);
    tour.Show();
    // In page order: the index picks both the page and its picture, so a page added to the tour
    // needs a name here and a higher loop limit.
    const char* names[] = {"tour-welcome.png", "tour-tables.png", "tour-transport.png", "tour-exchange.png"};
    for (size_t i = 0; i < 4; ++i) {
      tour.Book()->SetSelection(i);
      CaptureWindow(&tour, names[i]);
    }
    tour.Hide();
  }
  {
    AboutDialog about(frame);
    about.Show();
    CaptureWindow(&about, "about.png");
    about.Hide();
  }

  SplashWindow::ShowSplash(frame);
  // If no splash window exists, its picture is left out without an error.
  if (SplashWindow::Current() != nullptr) CaptureWindow(SplashWindow::Current(), "splash.png");
  SplashWindow::HideSplash();

  {
    WaitWindow wait;
    wait.ShowMessage(WaitWindow::kStopAllMessage);
    CaptureTitled("Wait", "wait-window.png");
    // Changes the window already on the screen, so the second picture shows the same message with
    // the detail added.
    wait.SetDetail("Still running: Master, Nightly export of the order and invoice tables. Kestrum ends without them.");
    CaptureTitled("Wait", "wait-window-timed-out.png");
  }
  CaptureComponentDialogs();

  CaptureSettingsDialogs();

  // Clears the flag so that closing does not stop at a question about saving, which nobody would
  // answer.
  frame->Document().SetModified(false);
  frame->Close(true);
  // Lets the frame finish closing while the engine it refers to still exists; the engine is
  // released only after that.
  test::Pump(500);
  engine.reset();
  return 0;
}

}  // namespace
}  // namespace kestrum::console

int main(int argc, char** argv) {
  // Status 2 is kept for wrong usage; failures while running give 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: console_screenshots DIRECTORY\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  // Made absolute before the GUI starts, so a later change of the working directory cannot move
  // the output.
  kestrum::console::g_out = std::filesystem::absolute(argv[1]).string();
  if (!kestrum::test::StartGui()) return 1;
  const int status = kestrum::console::Main();
  // Runs after Main() has closed the frame and released the engine, as windows may not outlive the
  // toolkit.
  wxEntryCleanup();
  return status;
}
