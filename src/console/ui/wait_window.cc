#include "console/ui/wait_window.h"

#include <wx/evtloop.h>

#include "platform/com/bstr.h"
#include "platform/com/com_runtime.h"

namespace kestrum::console {

WaitWindow::WaitWindow() {
  comStarted_ = SUCCEEDED(CoInitialize());
  if (comStarted_ &&
      CoCreateInstance(CLSID_voWait, nullptr, CLSCTX_INPROC_SERVER, IID_IvoWait, wait_.ReceiveVoid()) != S_OK) {
    wait_.Reset();
  }
}

WaitWindow::~WaitWindow() {
  if (wait_) (void)wait_->Hide();
  wait_.Reset();
  if (comStarted_) CoUninitialize();
}

void WaitWindow::Show() {
  if (!wait_) return;
  const std::string text = detail_.empty() ? message_ : message_ + "\n" + detail_;
  shown_ = wait_->put_Message(BString::FromUtf8(text).get()) == S_OK && wait_->Show() == S_OK;
  Pump();
}

void WaitWindow::ShowMessage(const std::string& message) {
  message_ = message;
  Show();
}

void WaitWindow::SetDetail(const std::string& detail) {
  detail_ = detail;
  Show();
}

void WaitWindow::Pump() {
  // Paints and window-system events only; the caller keeps the other
  // windows disabled, so no command of the user runs in the middle.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}

}  // namespace kestrum::console
