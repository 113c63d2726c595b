#pragma once

#include <optional>
#include <string>

#include "platform/status.h"

namespace kestrum::console {

// The job set as the document loads and saves it: the engine side.
class JobSetStore {
 public:
  virtual ~JobSetStore() = default;
  // Replaces the running job set by an empty one.
  [[nodiscard]] virtual Status NewJobSet() = 0;
  // Reads the job set at `path` whole first; only then replaces the running
  // one. On failure the running job set is left as it was.
  [[nodiscard]] virtual Status OpenJobSet(const std::string& path) = 0;
  // Writes the running job set to `path`, replacing the file whole.
  [[nodiscard]] virtual Status SaveJobSet(const std::string& path) = 0;
};

// The document's questions to the user.
class DocumentPrompts {
 public:
  enum class Answer { kYes, kNo, kCancel };
  virtual ~DocumentPrompts() = default;
  // "Save changes to TITLE?" with Yes, No and Cancel.
  virtual Answer AskSaveChanges(const std::string& title) = 0;
  // A path to save the untitled job set to; none when cancelled.
  virtual std::optional<std::string> AskSavePath() = 0;
  // Shows why something failed.
  virtual void ShowError(const std::string& text) = 0;
};

// The console's job-set document: its path, title and modified flag. Every
// operation that would throw away an edited job set asks first.
class KestrumDoc final {
 public:
  static constexpr const char* kExtension = ".kst";
  static constexpr const char* kUntitled = "Untitled";

  KestrumDoc(JobSetStore& store, DocumentPrompts& prompts) : store_(store), prompts_(prompts) {}

  const std::string& Path() const { return path_; }
  // The file's base name, or "Untitled".
  std::string Title() const;
  bool IsModified() const { return modified_; }
  // Every edit of the job set marks the document.
  void SetModified(bool modified = true) { modified_ = modified; }

  // When modified, asks whether to save: Yes saves (true only when saved),
  // No discards (true), Cancel answers false. Unmodified: true, unasked.
  bool SaveModified();
  // SaveModified, then New.
  bool OnNew();
  // An empty job set, without asking; true when it was made.
  bool New();
  // SaveModified, then Open.
  bool OnOpen(const std::string& path);
  // The job set at `path`, without asking; on failure shows the reason and
  // keeps the current job set and document.
  bool Open(const std::string& path);
  // Saves to the document's path, asking for one when untitled.
  bool OnSave();
  // Saves to `path` (".kst" added when it has no extension) and makes it
  // the document's path.
  bool SaveAs(const std::string& path);

 private:
  JobSetStore& store_;
  DocumentPrompts& prompts_;
  std::string path_;
  bool modified_ = false;
};

}  // namespace kestrum::console
