/*
 * Moves the document between job sets through the store and reports failures through the prompts.
 * OnNew and OnOpen go through SaveModified first, whereas New and Open replace the job set at
 * once. These operations change the path and clear the modified flag only after the store
 * succeeds, so a failed or cancelled one leaves the document as it was.
 */
#include "console/logic/kestrum_doc.h"

#include <filesystem>

namespace kestrum::console {

std::string KestrumDoc::Title() const {
  if (path_.empty()) return kUntitled;
  return std::filesystem::path(path_).filename().string();
}

bool KestrumDoc::SaveModified() {
  if (!modified_) return true;
  switch (prompts_.AskSaveChanges(Title())) {
    case DocumentPrompts::Answer::kYes:
      // A cancelled path prompt or a failed write returns false here, which also stops the New or
      // Open that asked.
      return OnSave();
    case DocumentPrompts::Answer::kNo:
      return true;
    case DocumentPrompts::Answer::kCancel:
      break;
  }
  return false;
}

bool KestrumDoc::OnNew() {
  if (!SaveModified()) return false;
  return New();
}

bool KestrumDoc::New() {
  Status status = store_.NewJobSet();
  if (!status.ok()) {
    prompts_.ShowError("Cannot make a new job set: " + status.message());
    return false;
  }
  // With no path, the next OnSave asks for one instead of overwriting the previous file.
  path_.clear();
  modified_ = false;
  return true;
}

bool KestrumDoc::OnOpen(const std::string& path) {
  if (!SaveModified()) return false;
  return Open(path);
}

bool KestrumDoc::Open(const std::string& path) {
  Status status = store_.OpenJobSet(path);
  if (!status.ok()) {
    prompts_.ShowError("Cannot open the job set \"" + path + "\": " + status.message() +
                       "\nThe job set that runs is kept.");
    return false;
  }
  path_ = path;
  modified_ = false;
  return true;
}

bool KestrumDoc::OnSave() {
  if (path_.empty()) {
    std::optional<std::string> chosen = prompts_.AskSavePath();
    if (!chosen) return false;
    return SaveAs(*chosen);
  }
  return SaveAs(path_);
}

bool KestrumDoc::SaveAs(const std::string& path) {
  std::string target = path;
  // "jobs" becomes "jobs.kst", but "jobs.v2" already has an extension and stays as it is.
  if (std::filesystem::path(target).extension().empty()) target += kExtension;
  Status status = store_.SaveJobSet(target);
  if (!status.ok()) {
    prompts_.ShowError("Cannot save the job set to \"" + target + "\": " + status.message());
    return false;
  }
  path_ = target;
  modified_ = false;
  return true;
}

}  // namespace kestrum::console
