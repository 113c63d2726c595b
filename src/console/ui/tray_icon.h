#pragma once

#include <wx/taskbar.h>

#include <functional>

namespace kestrum::console {

// The console's icon in the notification area, tip "Kestrum": its menu
// holds "Restore", and a double click restores the main window as well.
class TrayIcon final : public wxTaskBarIcon {
 public:
  static constexpr const char* kTip = "Kestrum";

  // `restore` brings the main window back.
  explicit TrayIcon(std::function<void()> restore);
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

  std::function<void()> restore_;
  bool present_ = false;
};

}  // namespace kestrum::console
