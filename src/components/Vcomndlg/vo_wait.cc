#include "components/Vcomndlg/vo_wait.h"

#include <wx/app.h>
#include <wx/thread.h>

#include "components/Vcomndlg/wait_dialog.h"
#include "components/dialog_host/dialog_host.h"

namespace kestrum {

// The window, touched on the UI thread only; shared so that a removal
// queued from another thread outlives the object.
struct CvoWait::Window {
  WaitDialog* dialog = nullptr;

  void Remove() {
    if (dialog == nullptr) return;
    // Hidden at once: a last shown window is only deleted when idle.
    dialog->Hide();
    dialog->Destroy();
    dialog = nullptr;
  }
};

CvoWait::CvoWait() : window_(std::make_shared<Window>()) {}

CvoWait::~CvoWait() { (void)Hide(); }

HRESULT CvoWait::Show() {
  try {
    const std::string message = message_.Utf8();
    std::shared_ptr<Window> window = window_;
    // Shown again, the one window takes the new message: Hide must be able
    // to remove whatever Show put up.
    const UiRun run = RunOnUiThread([&] {
      if (window->dialog == nullptr) window->dialog = new WaitDialog;
      window->dialog->ShowMessage(message);
    });
    return run == UiRun::kRan ? S_OK : S_FALSE;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CvoWait::Hide() {
  try {
    if (wxApp::GetInstance() == nullptr) return S_OK;
    std::shared_ptr<Window> window = window_;
    if (wxThread::IsMain()) {
      window->Remove();
      return S_OK;
    }
    // Not waited for: the UI thread may be busy; the window goes when it
    // handles its events.
    wxApp::GetInstance()->CallAfter([window] { window->Remove(); });
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace kestrum
