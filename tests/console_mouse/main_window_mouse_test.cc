// The main window's tests that move the mouse or add a notification area:
// both are shared by every window on the display, so they run while no
// other test runs.
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "console/logic/command_ids.h"
#include "console/ui/tray_icon.h"
#include "console_gui/child_process.h"
#include "console_gui/console_fixture.h"

namespace kestrum::console {
namespace {

using test::Child;

TEST_F(ConsoleTest, RightClickSelectsTheItemUnderTheMouse) {
  OpenJobs({{1001, "First", 1, test::GuiHome() + "/MBox1001/"}, {1002, "Second", 1, test::GuiHome() + "/MBox1002/"}});
  ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1002, "Executed=0"); }, 5000));
  frame_->Raise();
  View().SelectItem(View().ItemOfNode(1001));
  wxRect rect;
  ASSERT_TRUE(View().GetBoundingRect(View().ItemOfNode(1002), rect, true));
  const wxPoint target = View().ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
  wxUIActionSimulator sim;
  sim.MouseMove(target);
  test::Pump(100);
  // The context menu opens on the press; Escape closes it again.
  bool menuClosed = false;
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxUIActionSimulator keys;
    keys.Char(WXK_ESCAPE);
    menuClosed = true;
  });
  closer.StartOnce(500);
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  test::PumpUntil([&] { return menuClosed; }, 5000);
  test::Pump(200);
  EXPECT_EQ(View().SelectedNodeId(), std::optional<int>(1002));
  // The menu's Remove now takes the job that was clicked.
  Command(kCmdRemove);
  EXPECT_TRUE(test::PumpUntil([&] { return !View().ItemOfNode(1002).IsOk(); }, 10000));
  EXPECT_TRUE(View().ItemOfNode(1001).IsOk());
}


// trayer makes a notification area for the whole display: other consoles
// running beside this test would see it too.
TEST_F(ConsoleTest, TheTrayIconHidesTheMinimisedWindowAndRestoresIt) {
  EXPECT_TRUE(frame_->Tray().IsPresent());
  std::unique_ptr<wxMenu> menu(frame_->Tray().MakeMenu());
  ASSERT_EQ(menu->GetMenuItemCount(), 1u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Restore");
  EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), kCmdRestore);

  // A notification area inside the X server, for this test only.
  Child trayer({"/usr/bin/trayer", "--expand", "true", "--widthtype", "pixel", "--width", "64"});
  ASSERT_TRUE(trayer.Started());
  ASSERT_TRUE(test::PumpUntil([] { return wxTaskBarIcon::IsAvailable(); }, 10000)) << "trayer gave no area";
  // The icon is added anew now that there is an area to hold it.
  frame_->Tray().Remove();
  ASSERT_TRUE(frame_->Tray().Create());

  // Without a window manager minimising sends no event: send it.
  wxIconizeEvent minimise(frame_->GetId(), true);
  minimise.SetEventObject(frame_);
  frame_->ProcessWindowEvent(minimise);
  EXPECT_FALSE(frame_->IsShown());

  wxTaskBarIconEvent doubleClick(wxEVT_TASKBAR_LEFT_DCLICK, &frame_->Tray());
  frame_->Tray().ProcessEvent(doubleClick);
  EXPECT_TRUE(frame_->IsShown());

  frame_->ProcessWindowEvent(minimise);
  EXPECT_FALSE(frame_->IsShown());
  wxCommandEvent restore(wxEVT_MENU, kCmdRestore);
  frame_->Tray().ProcessEvent(restore);
  EXPECT_TRUE(frame_->IsShown());
}

}  // namespace
}  // namespace kestrum::console
