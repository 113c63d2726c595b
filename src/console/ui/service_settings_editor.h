#pragma once

#include <wx/window.h>

#include "console/logic/service_settings.h"
#include "platform/status.h"

namespace kestrum::console {

// Whether node `id` is a built-in service with a settings dialog.
bool HasServiceSettingsDialog(int id);

// Runs the settings dialog of built-in service `id` on a copy of its
// settings and, on OK, writes the copy to the running service. Answers true
// when the service took new settings, false after Cancel; fails when the
// settings could not be read or written (nothing is then changed).
[[nodiscard]] Result<bool> EditServiceSettings(wxWindow* parent, ServiceSettingsStore& store, int id);

}  // namespace kestrum::console
