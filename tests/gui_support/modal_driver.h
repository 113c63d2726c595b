#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrum::test {

// One modal dialog expected by a ModalDriver.
struct ModalStep {
  // Acts on the dialog once it runs modally (fills controls, presses a
  // button with PressButton). Empty: the dialog is not shown and answers
  // `answer` at once (message boxes).
  std::function<void(wxDialog*)> act;
  int answer = wxID_OK;
};

// Drives the modal dialogs opened while it lives, in order, one step each.
// A dialog beyond the steps fails the test and is cancelled. The texts of
// message boxes it answered are kept.
class ModalDriver final {
 public:
  ModalDriver();
  ~ModalDriver();
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  // Expects a dialog and acts on it.
  void Then(std::function<void(wxDialog*)> act);
  // Expects a message box and answers it with `answer`.
  void ThenMessageBox(int answer = wxID_OK);

  // Message box texts seen so far, as "caption: message".
  const std::vector<std::string>& messages() const;
  // The steps not yet used.
  size_t pending() const;

 private:
  class Hook;
  Hook* hook_;
};

// Presses the button `id` of `dialog` as a click does: its command event
// goes through the dialog's handlers.
void PressButton(wxWindow* dialog, int id);
// Sets the text of the text control `id`; fails the test when there is none.
void SetText(wxWindow* dialog, int id, const std::string& text);
// The text of the text control `id` ("" when there is none, failing the test).
std::string GetText(wxWindow* dialog, int id);
// Sets, reads the check box or radio button `id`.
void SetChecked(wxWindow* dialog, int id, bool checked);
bool IsChecked(wxWindow* dialog, int id);
// True when the window `id` exists and is enabled.
bool IsEnabled(wxWindow* dialog, int id);

}  // namespace kestrum::test
