#pragma once

#include <wx/taskbar.h>

namespace kestrum::console {

class MainFrame;

// The console's icon in the notification area, tip "Kestrum": its menu
// holds "Restore", and a double click restores the main window as well.
class TrayIcon final : public wxTaskBarIcon {
 public:
  static constexpr const char* kTip = "Kestrum";

  explicit TrayIcon(MainFrame& frame);
  // Adds the icon; false when the desktop refused it.
  bool Create();
  // Removes the icon if it is present.
  void Remove();
  bool IsPresent() const { return present_; }
  // The icon's menu as a right click shows it; the caller owns it.
  wxMenu* MakeMenu() { return CreatePopupMenu(); }

 protected:
  wxMenu* CreatePopupMenu() override;

 private:
  void OnDoubleClick(wxTaskBarIconEvent& event);
  void OnRestore(wxCommandEvent& event);

  MainFrame& frame_;
  bool present_ = false;
};

}  // namespace kestrum::console
