/*
 * Shows the toolkit's open or save dialog with the title, folder and filter set beforehand, and
 * splits the chosen path. The lambda on the UI thread only fills a local string; the three result
 * properties are stored after it, from that one string. A cancel also answers S_OK, so callers
 * tell it from a choice by an empty File.
 */
#include "components/Vcomndlg/vo_file_dialog.h"

#include <wx/filedlg.h>

#include "components/dialog_host/dialog_host.h"
#include "components/dialog_host/settings_dialog.h"

namespace kestrum {

CvoFileDialog::CvoFileDialog() { (void)title_.Put(BString::FromUtf8("File").get()); }

std::string WildcardOf(const std::string& filter) {
  std::string wildcard = filter;
  if (!wildcard.empty() && wildcard.back() == '|') wildcard.pop_back();
  return wildcard;
}

HRESULT CvoFileDialog::Show(int32_t bFileOpen) {
  try {
    std::string chosen;
    (void)RunOnUiThread([&] {
      const std::string wildcard = WildcardOf(filter_.Utf8());
      wxFileDialog dialog(wxGetActiveWindow(), ToWx(title_.Utf8()), ToWx(initialDirectory_.Utf8()), "",
                          wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : ToWx(wildcard),
                          bFileOpen != 0 ? wxFD_OPEN : wxFD_SAVE);
      if (dialog.ShowModal() == wxID_OK) chosen = dialog.GetPath().utf8_string();
    });
    // A cancel (or no dialog) empties all three, also after an earlier choice.
    const size_t slash = chosen.rfind('/');
    // The folder keeps its slash: "/data/in/a.txt" gives "/data/in/" and "a.txt".
    const std::string folder = slash == std::string::npos ? "" : chosen.substr(0, slash + 1);
    (void)file_.Put(BString::FromUtf8(chosen).get());
    (void)filePath_.Put(BString::FromUtf8(folder).get());
    (void)fileName_.Put(BString::FromUtf8(chosen.substr(folder.size())).get());
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace kestrum
