/*
 * Answers modal dialogs from a queue of steps, so that a test can call code that blocks until a
 * dialog closes. The driver registers a hook, and the toolkit calls its Enter before a dialog goes
 * modal; Enter takes the front step and either answers at once or lets the dialog open and
 * schedules the step's action. Steps must therefore be queued before the dialog opens. The free
 * functions serve such actions by finding controls by id.
 */
#include "gui_support/modal_driver.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <deque>

namespace kestrum::test {

class ModalDriver::Hook final : public wxModalDialogHook {
 public:
  std::deque<ModalStep> steps;
  std::vector<std::string> messages;

 protected:
  // Returning wxID_NONE lets the dialog open as usual; another value becomes the result of
  // ShowModal without the dialog being shown.
  int Enter(wxDialog* dialog) override {
    // Some dialogs (the file chooser) pass the hook twice on their way in.
    if (std::find(driven.begin(), driven.end(), dialog) != driven.end()) return wxID_NONE;
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      // Recorded before the queue is looked at, so the text of an unexpected message box is kept
      // too.
      messages.push_back(box->GetTitle().utf8_string() + ": " + box->GetMessage().utf8_string());
    }
    if (steps.empty()) {
      ADD_FAILURE() << "unexpected modal dialog \"" << dialog->GetTitle().utf8_string() << "\"";
      // Cancelling keeps the test from hanging in a modal loop that no step would end.
      return wxID_CANCEL;
    }
    // The step leaves the queue before its action runs, so a second dialog opened by that action
    // gets the next step.
    ModalStep step = std::move(steps.front());
    steps.pop_front();
    if (!step.act) return step.answer;
    driven.push_back(dialog);
    // Runs once the dialog's own modal loop handles events.
    wxTheApp->CallAfter([dialog, act = std::move(step.act)] { act(dialog); });
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    // Forgetting the dialog lets it take a new step when shown again, as does a later dialog
    // created at the same address.
    driven.erase(std::remove(driven.begin(), driven.end(), dialog), driven.end());
  }

  // Dialogs that have taken their step and are still open; nested dialogs make this more than one.
  std::vector<wxDialog*> driven;
};

ModalDriver::ModalDriver() : hook_(new Hook) { hook_->Register(); }

ModalDriver::~ModalDriver() {
  // The toolkit holds a pointer to the registered hook, so it has to be unregistered before it is
  // deleted.
  hook_->Unregister();
  delete hook_;
}

void ModalDriver::Then(std::function<void(wxDialog*)> act) { hook_->steps.push_back({std::move(act), wxID_NONE}); }

void ModalDriver::ThenMessageBox(int answer) { hook_->steps.push_back({nullptr, answer}); }

const std::vector<std::string>& ModalDriver::messages() const { return hook_->messages; }

size_t ModalDriver::pending() const { return hook_->steps.size(); }

void PressButton(wxWindow* dialog, int id) {
  wxWindow* button = dialog->FindWindow(id);
  if (button == nullptr) {
    ADD_FAILURE() << "no button " << id << " in \"" << dialog->GetLabel().utf8_string() << "\"";
    return;
  }
  // The event is processed synchronously, so the handlers have run when this function returns. As
  // a command event it also travels up from the button to its parents.
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

namespace {

// A missing window and one of another class both end as null here, because dynamic_cast passes a
// null pointer through.
template <typename T>
T* Find(wxWindow* dialog, int id) {
  auto* control = dynamic_cast<T*>(dialog->FindWindow(id));
  if (control == nullptr) ADD_FAILURE() << "no control " << id << " of the expected kind";
  return control;
}

}  // namespace

void SetText(wxWindow* dialog, int id, const std::string& text) {
  // ChangeValue sends no text event, unlike SetValue, so handlers that react to typing do not run.
  if (auto* edit = Find<wxTextCtrl>(dialog, id)) edit->ChangeValue(wxString::FromUTF8(text));
}

std::string GetText(wxWindow* dialog, int id) {
  auto* edit = Find<wxTextCtrl>(dialog, id);
  return edit ? edit->GetValue().utf8_string() : std::string();
}

// Setting the value from code sends no click event, so handlers bound to the control do not run.
void SetChecked(wxWindow* dialog, int id, bool checked) {
  wxWindow* w = dialog->FindWindow(id);
  if (auto* box = dynamic_cast<wxCheckBox*>(w)) {
    box->SetValue(checked);
  } else if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
    radio->SetValue(checked);
  } else {
    ADD_FAILURE() << "no check box or radio button " << id;
  }
}

bool IsChecked(wxWindow* dialog, int id) {
  wxWindow* w = dialog->FindWindow(id);
  if (auto* box = dynamic_cast<wxCheckBox*>(w)) return box->GetValue();
  if (auto* radio = dynamic_cast<wxRadioButton*>(w)) return radio->GetValue();
  ADD_FAILURE() << "no check box or radio button " << id;
  return false;
}

bool IsEnabled(wxWindow* dialog, int id) {
  wxWindow* w = dialog->FindWindow(id);
  return w != nullptr && w->IsEnabled();
}

}  // namespace kestrum::test
