#pragma once

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "gui_session.h"

namespace kestrum::test {

// Serves one modal dialog of type T with `handle`, which answers its result.
template <typename T>
class ExpectDialog final : public wxExpectModalBase<T, ExpectDialog<T>> {
 public:
  explicit ExpectDialog(std::function<int(T*)> handle) : handle_(std::move(handle)) {}

 protected:
  int OnInvoked(T* dialog) const override { return handle_(dialog); }

 private:
  std::function<int(T*)> handle_;
};

// A message box whose text must hold `part`; answered with `answer`.
class ExpectMessageHolding final : public wxExpectModalBase<wxMessageDialog, ExpectMessageHolding> {
 public:
  explicit ExpectMessageHolding(std::string part, int answer = wxID_OK) : part_(std::move(part)), answer_(answer) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    const std::string text = dialog->GetMessage().utf8_string();
    EXPECT_NE(text.find(part_), std::string::npos) << "the message was: " << text;
    return answer_;
  }

 private:
  std::string part_;
  int answer_;
};

// The file chooser: chooses `path`. GTK takes a path set before the
// chooser is shown only once its events ran.
class ExpectFile final : public wxExpectModalBase<wxFileDialog, ExpectFile> {
 public:
  explicit ExpectFile(std::string path) : path_(std::move(path)) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    dialog->SetPath(wxString::FromUTF8(path_));
    PumpUntil([&] { return dialog->GetPath().utf8_string() == path_; }, 5000);
    EXPECT_EQ(dialog->GetPath().utf8_string(), path_);
    return wxID_OK;
  }

 private:
  std::string path_;
};

}  // namespace kestrum::test
