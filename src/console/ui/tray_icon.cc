/*
 * Puts an icon in the notification area and turns a double click or the menu's "Restore" into a
 * call of the one callback given at construction. Create and Remove keep `present_` in step with
 * the icon.
 */
#include "console/ui/tray_icon.h"

#include <wx/menu.h>

#include "console/logic/command_ids.h"
#include "console/ui/art.h"

namespace kestrum::console {

TrayIcon::TrayIcon(std::function<void()> restore) : restore_(std::move(restore)) {
  Bind(wxEVT_TASKBAR_LEFT_DCLICK, &TrayIcon::OnDoubleClick, this);
  Bind(wxEVT_MENU, &TrayIcon::OnRestore, this, kCmdRestore);
}

bool TrayIcon::Create() {
  present_ = SetIcon(wxBitmapBundle(MainIcon(32)), kTip);
  return present_;
}

void TrayIcon::Remove() {
  if (!present_) return;
  wxTaskBarIcon::RemoveIcon();
  present_ = false;
}

// wxWidgets calls this for each popup and deletes the menu afterwards, so a new one is built every
// time.
wxMenu* TrayIcon::CreatePopupMenu() {
  auto* menu = new wxMenu;
  menu->Append(kCmdRestore, "Restore");
  return menu;
}

void TrayIcon::OnDoubleClick(wxTaskBarIconEvent&) { restore_(); }

void TrayIcon::OnRestore(wxCommandEvent&) { restore_(); }

}  // namespace kestrum::console
