#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrum::test {

// Starts the toolkit (a GUI application, no main loop) at the first call.
// Answers false when it cannot: `why` is empty when DISPLAY is not set and
// the test may be skipped, else it says why the test fails (also a missing
// DISPLAY under scripts/test). Toolkit assertions fail the running test; the
// toolkit ends after the last test.
bool StartToolkit(std::string* why);

}  // namespace kestrum::test

// The first line of a test that needs widgets.
#define KESTRUM_REQUIRE_TOOLKIT()                                      \
  do {                                                                 \
    std::string kestrum_toolkit_why_;                                  \
    if (!::kestrum::test::StartToolkit(&kestrum_toolkit_why_)) {       \
      if (kestrum_toolkit_why_.empty()) GTEST_SKIP() << "DISPLAY is not set"; \
      FAIL() << kestrum_toolkit_why_;                                  \
    }                                                                  \
  } while (0)

namespace kestrum::test {

// Handles the toolkit's events until `done` answers true or `timeoutMs`
// passed; answers what `done` answered last.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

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
