// "Dialup" and the "Dialing..." window of VoRas with real widgets (Xvfb).
#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <atomic>
#include <thread>

#include "components/VoRas/api/ivo_ras_conn.h"
#include "dialog_test.h"
#include "support/fake_dialup.h"

namespace kestrum::test {
namespace {

class RasDialogTest : public DialogTest {
 protected:
  ComPtr<IvoRasConn> NewConn() { return New<IvoRasConn>(CLSID_voRasConn, IID_IvoRasConn); }
};

TEST_F(RasDialogTest, DialupShowsAndStoresEveryField) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto conn = NewConn();
  PutText(conn.get(), &IvoRasConn::put_Entry, "office");
  PutText(conn.get(), &IvoRasConn::put_Password, "old");
  ModalDriver driver;
  std::string title, shownEntry;
  bool masked = false, allEnabled = false;
  driver.Then([&](wxDialog* d) {
    title = d->GetTitle().utf8_string();
    shownEntry = GetText(d, 207);
    masked = d->FindWindow(204)->HasFlag(wxTE_PASSWORD);
    allEnabled = IsEnabled(d, 203) && IsEnabled(d, 204) && IsEnabled(d, 205) && IsEnabled(d, 206);
    SetText(d, 207, "branch");
    SetText(d, 203, "jo");
    SetText(d, 204, "pässword");
    SetText(d, 205, "WORKGROUP");
    SetChecked(d, 206, true);
    PressButton(d, wxID_OK);
  });
  EXPECT_EQ(conn->Configure(), S_OK);
  EXPECT_EQ(title, "Dialup");
  EXPECT_EQ(shownEntry, "office");
  EXPECT_TRUE(masked);
  EXPECT_TRUE(allEnabled);
  EXPECT_EQ(Text(conn.get(), &IvoRasConn::get_Entry), "branch");
  EXPECT_EQ(Text(conn.get(), &IvoRasConn::get_Username), "jo");
  EXPECT_EQ(Text(conn.get(), &IvoRasConn::get_Password), "pässword");
  EXPECT_EQ(Text(conn.get(), &IvoRasConn::get_Domain), "WORKGROUP");
  EXPECT_EQ(Number(conn.get(), &IvoRasConn::get_ShowDialog), 1);
}

// EntryEditDlg: only the entry can change; the rest is stored unchanged.
TEST_F(RasDialogTest, EntryOnlyDisablesTheRestAndKeepsIt) {
  KESTRUM_REQUIRE_TOOLKIT();
  auto conn = NewConn();
  PutText(conn.get(), &IvoRasConn::put_Username, "jo");
  ASSERT_EQ(conn->put_ShowDialog(1), S_OK);
  ASSERT_EQ(conn->put_EntryEditDlg(1), S_OK);
  ModalDriver driver;
  bool anyEnabled = true;
  driver.Then([&](wxDialog* d) {
    anyEnabled = IsEnabled(d, 203) || IsEnabled(d, 204) || IsEnabled(d, 205) || IsEnabled(d, 206);
    EXPECT_TRUE(IsEnabled(d, 207));
    SetText(d, 207, "branch");
    PressButton(d, wxID_OK);
  });
  EXPECT_EQ(conn->Configure(), S_OK);
  EXPECT_FALSE(anyEnabled);
  EXPECT_EQ(Text(conn.get(), &IvoRasConn::get_Entry), "branch");
  EXPECT_EQ(Text(conn.get(), &IvoRasConn::get_Username), "jo");
  EXPECT_EQ(Number(conn.get(), &IvoRasConn::get_ShowDialog), 1);
}

// A value a dial could not pass whole is refused with a message, never cut;
// the dialog stays open and Cancel then keeps the old values.
TEST_F(RasDialogTest, ValuesLongerThanTheirFieldAreRefused) {
  KESTRUM_REQUIRE_TOOLKIT();
  struct Case {
    int id;
    std::string typed;
    const char* message;
    std::string domain = "";
  };
  const Case cases[] = {
      {204, std::string(256, 'p'),
       "Validation Error: The password is too long: it may hold at most 255 bytes, this one holds 256. Enter a "
       "shorter one."},
      // 128 two-byte characters: 256 bytes.
      {204, [] { std::string s; for (int i = 0; i < 128; ++i) s += "é"; return s; }(),
       "Validation Error: The password is too long: it may hold at most 255 bytes, this one holds 256. Enter a "
       "shorter one."},
      {203, std::string(256, 'u'),
       "Validation Error: The user name is too long: it may hold at most 255 bytes, this one holds 256. Enter a "
       "shorter one."},
      {205, "SIXTEEN-LETTERS!",
       "Validation Error: The domain is too long: it may hold at most 15 bytes, this one holds 16. Enter a "
       "shorter one."},
      // A dial passes WORKGROUP\user: 9 + 1 + 250 bytes.
      {203, std::string(250, 'u'),
       "Validation Error: The user name with its domain is too long: it may hold at most 255 bytes, this one "
       "holds 260. Enter a shorter one.",
       "WORKGROUP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto conn = NewConn();
    PutText(conn.get(), &IvoRasConn::put_Password, "kept");
    PutText(conn.get(), &IvoRasConn::put_Domain, c.domain);
    ModalDriver driver;
    bool stillOpen = false;
    driver.Then([&](wxDialog* d) {
      SetText(d, c.id, c.typed);
      PressButton(d, wxID_OK);
      stillOpen = d->IsModal();
      PressButton(d, wxID_CANCEL);
    });
    driver.ThenMessageBox();
    EXPECT_EQ(conn->Configure(), S_FALSE);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(driver.messages().size(), 1u);
    EXPECT_EQ(driver.messages()[0], c.message);
    EXPECT_EQ(Text(conn.get(), &IvoRasConn::get_Password), "kept");
  }
  // The longest password that fits is taken.
  auto conn = NewConn();
  ModalDriver driver;
  driver.Then([](wxDialog* d) {
    SetText(d, 204, std::string(255, 'p'));
    PressButton(d, wxID_OK);
  });
  EXPECT_EQ(conn->Configure(), S_OK);
  EXPECT_EQ(Text(conn.get(), &IvoRasConn::get_Password), std::string(255, 'p'));
}

wxTopLevelWindow* FindDialing() {
  for (wxWindow* w : wxTopLevelWindows) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(w);
    if (top && top->GetTitle() == "Dialing..." && top->IsShown() && !top->IsBeingDeleted()) return top;
  }
  return nullptr;
}

// The console's case: a job's worker dials with ShowDialog set while the
// main loop runs. "Dialing..." shows on the UI thread naming the entry; its
// Cancel ends the dial, which then fails, and the window goes.
TEST_F(RasDialogTest, ADialFromAWorkerShowsDialingAndItsCancelEndsTheDial) {
  KESTRUM_REQUIRE_TOOLKIT();
  FakeDialup dialup(KESTRUM_FAKE_PPPD_PATH);
  dialup.AddPeer("office", {"fake-hang"});
  std::atomic<HRESULT> dialed = S_OK;
  std::atomic<bool> done = false;
  std::string shownEntry;
  bool cancelled = false;
  std::thread worker;
  wxTheApp->CallAfter([&] {
    worker = std::thread([&] {
      (void)CoInitialize();
      {
        ComPtr<IvoRasConn> conn = NewConn();
        PutText(conn.get(), &IvoRasConn::put_Entry, "office");
        (void)conn->put_ShowDialog(1);
        dialed = conn->Dial();
      }
      CoUninitialize();
      done = true;
      wxTheApp->CallAfter([] {});
    });
  });
  // Runs on the UI thread inside the main loop until the dial ended.
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!cancelled) {
      if (wxTopLevelWindow* dialing = FindDialing()) {
        if (auto* name = dynamic_cast<wxStaticText*>(dialing->FindWindow(201))) shownEntry = name->GetLabel().utf8_string();
        PressButton(dialing, wxID_CANCEL);
        cancelled = true;
      }
    }
    if (done) wxTheApp->ExitMainLoop();
  });
  poll.Start(50);
  wxTheApp->OnRun();
  poll.Stop();
  worker.join();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(shownEntry, "office");
  EXPECT_EQ(dialed.load(), E_FAIL);
  PumpEventsUntil([] { return FindDialing() == nullptr; }, 2000);
  EXPECT_EQ(FindDialing(), nullptr);
}

// Without the toolkit (the test driver, a job without the console) a dial
// with ShowDialog set dials without a window instead of failing.
TEST_F(RasDialogTest, ADialWithoutAConsoleSkipsTheWindow) {
  FakeDialup dialup(KESTRUM_FAKE_PPPD_PATH);
  dialup.AddPeer("office", {"fake-connect"});
  auto conn = NewConn();
  PutText(conn.get(), &IvoRasConn::put_Entry, "office");
  ASSERT_EQ(conn->put_ShowDialog(1), S_OK);
  EXPECT_EQ(conn->Dial(), S_OK);
  EXPECT_EQ(conn->Hangup(), S_OK);
  EXPECT_EQ(conn->Configure(), S_FALSE);
}

}  // namespace
}  // namespace kestrum::test
