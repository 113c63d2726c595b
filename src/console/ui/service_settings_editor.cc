/*
 * Edits a built-in service's settings in the order read, dialog, write. The dialog works on values
 * read from the store, and what it holds after OK is written back. A failed read or write reaches
 * the caller as an error status, which keeps it apart from false, the answer for Cancel.
 */
#include "console/ui/service_settings_editor.h"

#include "console/ui/dir_events_dialog.h"
#include "console/ui/log_properties_dialog.h"
#include "console/ui/schedule_dialog.h"

namespace kestrum::console {

bool HasServiceSettingsDialog(int id) {
  // These ids must match the cases in EditServiceSettings: one added here alone would end in its
  // error branch.
  return id == kScheduleServiceId || id == kActivityLogServiceId || id == kDirEventServiceId;
}

Result<bool> EditServiceSettings(wxWindow* parent, ServiceSettingsStore& store, int id) {
  switch (id) {
    case kScheduleServiceId: {
      Result<std::vector<ScheduleItem>> entries = store.ReadSchedule();
      if (!entries.ok()) return entries.status();
      ScheduleDlg dialog(parent, *entries, store.UserJobs());
      if (dialog.ShowModal() != wxID_OK) return false;
      // The dialog has closed by now, so if the write fails, the edits are lost with it when the
      // scope ends.
      Status written = store.WriteSchedule(dialog.Entries());
      if (!written.ok()) return written;
      return true;
    }
    case kDirEventServiceId: {
      Result<std::vector<EventItem>> triggers = store.ReadEvents();
      if (!triggers.ok()) return triggers.status();
      DirEventsDlg dialog(parent, *triggers, store.UserJobs());
      if (dialog.ShowModal() != wxID_OK) return false;
      Status written = store.WriteEvents(dialog.Triggers());
      if (!written.ok()) return written;
      return true;
    }
    case kActivityLogServiceId: {
      Result<LogSettingsValues> values = store.ReadLogSettings();
      if (!values.ok()) return values.status();
      LogPropertiesDlg dialog(parent, *values);
      if (dialog.ShowModal() != wxID_OK) return false;
      Status written = store.WriteLogSettings(dialog.Values());
      if (!written.ok()) return written;
      return true;
    }
    default:
      return Status::Error("The node " + std::to_string(id) + " has no settings dialog.");
  }
}

}  // namespace kestrum::console
